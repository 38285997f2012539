// One line of the replay trace: frame, screen, score, lives, level, the bartender and every guest
// and glass in the order of the bar's actor list.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class BarGame;

// "<frame> <stage> <score> <lives> <level> B<lane>:<pose>" then " G<lane>:<ix>:<w|d>" for a guest
// (walking or drinking) and " M<lane>:<ix>:<f|h|e|x|b>" for a glass (full, held, empty, falling,
// broken). No line end.
std::string TraceLine(BarGame& game, uint32_t frame);
// The same state as TraceLine without the frame number, as bytes (for a digest of a game's play).
void TraceState(BarGame& game, std::vector<uint8_t>& out);
// "title", "play", "over", or "none" before the first stage is current.
const char* StageName(const BarGame& game);
