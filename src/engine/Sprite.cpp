// Sprites: drawing a frame at its hot spot, screen bounds, and the box and mask contact test.
#include "engine/Sprite.h"

#include <algorithm>

#include "gfx/FrameSet.h"
#include "gfx/Image.h"

Sprite::Sprite(FrameSet* frames) : frameSet(frames)
{
    ShowFrame(0);
    SetPosition(100, 100, 100);
}

void Sprite::ShowFrame(int32_t index)
{
    if (!frameSet) return;
    Image* f = frameSet->frame(static_cast<uint16_t>(index));
    if (!f) return;  // an empty set keeps the old frame
    frame = f;
    hotX = f->hotX;
    hotY = f->hotY;
    frameBoxX0 = f->boxLeft;
    frameBoxY0 = f->boxTop;
    frameBoxX1 = f->boxRight;
    frameBoxY1 = f->boxBottom;
    boundsStale = 1;
}

void Sprite::Draw()
{
    if (!visible || dead || !frame || !target) return;
    target->blit(*frame, ix - hotX, iy - hotY);
}

void Sprite::UpdateBounds()
{
    if (!boundsStale) return;
    boxLeft = ix + frameBoxX0 - hotX;
    boxTop = iy + frameBoxY0 - hotY;
    boxRight = ix + frameBoxX1 - hotX;
    boxBottom = iy + frameBoxY1 - hotY;
    const int32_t w = frame ? frame->width : 0;
    const int32_t h = frame ? frame->height : 0;
    imageLeft = ix - hotX;
    imageTop = iy - hotY;
    imageRight = imageLeft + w - 1;
    imageBottom = imageTop + h - 1;
    boundsStale = 0;
}

namespace {
// The masks of one sprite positioned for the overlap starting at screen column left, row top.
struct MaskCursor {
    const std::vector<uint8_t>* mask;
    size_t rowBytes;
    size_t start;
};

MaskCursor maskAt(const Sprite& s, int32_t left, int32_t top)
{
    const int32_t o = left - s.imageLeft;  // never negative: left is the larger image left
    const int32_t row = top - s.imageTop;
    const size_t rowBytes = static_cast<size_t>(s.frame->maskRowBytes);
    return {&s.frame->masks[o % 8], rowBytes, static_cast<size_t>(row) * rowBytes + static_cast<size_t>(o / 8)};
}
}  // namespace

bool Sprite::Collide(Sprite& other)
{
    UpdateBounds();
    other.UpdateBounds();

    if (other.boxLeft > boxRight || other.boxRight < boxLeft || other.boxTop > boxBottom ||
        other.boxBottom < boxTop)
        return false;
    if (!pixelExact || !other.pixelExact) return true;
    if (!frame || !other.frame || !frame->hasMasks() || !other.frame->hasMasks()) return true;

    const int32_t L = std::max(imageLeft, other.imageLeft);
    const int32_t T = std::max(imageTop, other.imageTop);
    const int32_t R = std::min(imageRight, other.imageRight);
    const int32_t B = std::min(imageBottom, other.imageBottom);
    if (R < L || B < T) return false;
    const int32_t rows = B - T + 1;
    const size_t bytesPerRow = static_cast<size_t>((R - L + 1 + 7) / 8);

    MaskCursor a = maskAt(*this, L, T);
    MaskCursor b = maskAt(other, L, T);
    for (int32_t r = 0; r < rows; ++r) {
        for (size_t k = 0; k < bytesPerRow; ++k) {
            const size_t ia = a.start + k, ib = b.start + k;
            // A mask shorter than its declared size reads as transparent rather than past its end.
            if (ia >= a.mask->size() || ib >= b.mask->size()) break;
            if ((*a.mask)[ia] & (*b.mask)[ib]) return true;
        }
        a.start += a.rowBytes;
        b.start += b.rowBytes;
    }
    return false;
}
