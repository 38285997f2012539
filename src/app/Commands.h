// Command ids of menu 128 and the button column.
#pragma once
#include <cstdint>

namespace Command {
constexpr uint16_t NewGame = 40001;
constexpr uint16_t GameRules = 40002;
constexpr uint16_t AboutPublisher = 40006;
constexpr uint16_t RegisterScore = 40007;
constexpr uint16_t ClientSite = 40009;
constexpr uint16_t PublisherSite = 40010;
constexpr uint16_t Quit = 40024;
constexpr uint16_t English = 40025;
constexpr uint16_t German = 40026;
constexpr uint16_t StartGame = 40028;
constexpr uint16_t CompetitionInfo = 40030;
constexpr uint16_t SendGame = 40031;
constexpr uint16_t MusicOn = 40032;
constexpr uint16_t MusicOff = 40033;
constexpr uint16_t EffectsOn = 40034;
constexpr uint16_t EffectsOff = 40035;
// The volume menus; their "off" items are MusicOff and EffectsOff.
constexpr uint16_t Mute = 40050;
constexpr uint16_t MusicVolume25 = 40051;
constexpr uint16_t MusicVolume50 = 40052;
constexpr uint16_t MusicVolume75 = 40053;
constexpr uint16_t MusicVolume100 = 40054;
constexpr uint16_t EffectsVolume25 = 40056;
constexpr uint16_t EffectsVolume50 = 40057;
constexpr uint16_t EffectsVolume75 = 40058;
constexpr uint16_t EffectsVolume100 = 40059;
// Screen and pause (the zoom submenu and keys).
constexpr uint16_t Pause = 40039;
constexpr uint16_t ZoomIn = 40040;
constexpr uint16_t ZoomOut = 40041;
constexpr uint16_t ZoomFit = 40042;
constexpr uint16_t Zoom1 = 40043;  // Zoom1 + n - 1 is zoom n, up to 4
constexpr uint16_t Zoom4 = 40046;
constexpr uint16_t FillOn = 40047;
constexpr uint16_t FillOff = 40048;
constexpr uint16_t AutoPauseOn = 40060;
constexpr uint16_t AutoPauseOff = 40061;
constexpr uint16_t FullScreen = 40062;  // the same wish as F11 and the maximize box
constexpr uint16_t BestScores = 40063;  // the best-score table of this computer
constexpr uint16_t Spacer = 65535;
}  // namespace Command
