// One line of the replay trace: frame, screen, score, lives, level, the bartender and every guest
// and glass in the order of the bar's actor list.
#pragma once
#include <cstdint>
#include <string>

class BarGame;

// "<frame> <stage> <score> <lives> <level> B<lane>:<pose>" then " G<lane>:<ix>:<w|d>" for a guest
// (walking or drinking) and " M<lane>:<ix>:<f|h|e|x|b>" for a glass (full, held, empty, falling,
// broken). No line end.
std::string TraceLine(BarGame& game, uint32_t frame);
// "title", "play", "over", or "none" before the first stage is current.
const char* StageName(const BarGame& game);
