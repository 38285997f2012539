// Number displays: a counter drawn as decimal digits or as a row of icons.
#include "engine/NumberDisplay.h"

#include <string>

#include "gfx/FrameSet.h"
#include "gfx/Image.h"

NumberDisplay::NumberDisplay(FrameSet* digitSet) : digits(digitSet)
{
    kind = KindNumber;
    iconMode = 0;
    spacing = 0;
    align = AlignLeft;
}

NumberDisplay::NumberDisplay(Image* iconImage, int32_t max) : maxIcons(max), icon(iconImage)
{
    kind = KindNumber;
    iconMode = 1;
    spacing = 3;
    align = AlignLeft;
}

// The row counts as count * step wide, spacing after the last item included: three icons at step
// 19 make 57, so centring starts at ix - 28.
int32_t NumberDisplay::LeftEdge(int32_t step, int32_t count) const
{
    switch (align) {
    case AlignCentre: return ix - (step * count) / 2;
    case AlignRight: return ix - step * count;
    default: return ix;
    }
}

void NumberDisplay::Draw()
{
    if (!target) return;
    if (iconMode) {
        // Get also checks the stored pair, so that check happens even when there is no icon to
        // draw.
        int32_t k = Get();
        if (!icon) return;
        if (k > maxIcons) k = maxIcons;
        if (k < 0) k = 0;
        const int32_t step = icon->width + spacing;
        const int32_t x0 = LeftEdge(step, k);
        for (int32_t i = 0; i < k; ++i) target->blit(*icon, x0 + i * step, iy);
        return;
    }
    int32_t n = Get();
    // Keeps a minus sign out of the text, so ch - '0' below stays within 0 to 9.
    if (n < 0) n = 0;
    if (!digits || !digits->currentFrame()) return;
    const std::string text = std::to_string(n);
    // The frame selected on entry sets the step for the whole number, so the row's length is known
    // before drawing.
    const int32_t step = digits->currentFrame()->width + spacing;
    int32_t x0 = LeftEdge(step, static_cast<int32_t>(text.size()));
    for (char ch : text) {
        digits->select(ch - '0');
        if (const Image* f = digits->currentFrame()) target->blit(*f, x0, iy);
        x0 += step;
    }
}
