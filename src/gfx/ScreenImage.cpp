// The frame buffer image and the record of which one is in use.
#include "gfx/ScreenImage.h"

namespace {
ScreenImage* newest = nullptr;  // head of the chain of live ScreenImages, newest first
}

ScreenImage::ScreenImage() : previous_(newest) { newest = this; }

ScreenImage::~ScreenImage()
{
    if (newest == this) {
        newest = previous_;
        return;
    }
    for (ScreenImage* s = newest; s != nullptr; s = s->previous_) {
        if (s->previous_ == this) {
            s->previous_ = previous_;
            return;
        }
    }
}

ScreenImage* ScreenImage::active() { return newest; }
