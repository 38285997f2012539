// Captions of the button column: one font size for every button, the largest at which each
// caption fits its button, with lines broken where a caption needs it.
#pragma once
#include <string>
#include <vector>

#include "platform/ButtonText.h"

namespace captions {

// Captions never get smaller than this, fitting or not; sizes are tried in half points.
constexpr double kSmallestSize = 6.0;
constexpr double kSizeStep = 0.5;

struct Box {
    std::string caption;  // Latin-1; a '\n' is a line break of its own
    bool multiLine = false;
    int room = 0;    // width the text may take (the button's width less its frame)
    int height = 0;  // the button's height
};

struct Fitted {
    double pointSize = kSmallestSize;
    std::vector<std::string> labels;  // one per box, with the breaks that make it fit
};

// Breaks each line of `text` between words so that no line is wider than `width` where a break
// can help. With ' ' words end at a space, which the break swallows; with any other character
// they end after it, and it stays at the end of its line (a web address breaks after a dot).
std::string wrapToWidth(const std::string& text, int width, char breakAfter, double pointSize,
                        const TextMeasurer& measure);

// The caption as shown at `pointSize`: a multi-line caption (or one with a break) wraps at
// spaces; a single line too wide for its room breaks after dots.
std::string label(const Box& box, double pointSize, const TextMeasurer& measure);

// True when every line of `text` is within the room and all of them within the height.
bool fits(const Box& box, const std::string& text, double pointSize, const TextMeasurer& measure);

// From `startSize` (at least the smallest size) down by half points, the first size at which every
// box's label fits, or the smallest size when none does.
Fitted fit(const std::vector<Box>& boxes, double startSize, const TextMeasurer& measure);

}  // namespace captions
