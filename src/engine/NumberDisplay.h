// A counter that draws itself as decimal digits from a digit frame set or as a row of icons.
#pragma once
#include <cstdint>

#include "engine/CheckedCounter.h"

class FrameSet;
class Image;

class NumberDisplay : public CheckedCounter {
public:
    enum Align : int32_t { AlignCentre = 0, AlignLeft = 1, AlignRight = 2 };

    // Digit mode: frame d of `digits` shows digit d. Spacing 0, left-aligned.
    explicit NumberDisplay(FrameSet* digits);
    // Icon mode: one `icon` per unit, at most `maxIcons`. Spacing 3, left-aligned.
    NumberDisplay(Image* icon, int32_t maxIcons);
    ~NumberDisplay() override = default;

    // The row's top edge is iy; align says whether ix is its centre, left or right edge.
    void Draw() override;

    int32_t maxIcons = 0;
    int32_t spacing = 0;
    int32_t align = AlignLeft;  // values other than 0 and 2 act as 1
    uint8_t iconMode = 0;
    FrameSet* digits = nullptr;  // not owned
    Image* icon = nullptr;       // not owned

private:
    int32_t LeftEdge(int32_t step, int32_t count) const;
};
