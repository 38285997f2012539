// The 420 x 300 frame buffer every scene node draws into by default.
#pragma once
#include "gfx/Image.h"

class ScreenImage : public Image {
public:
    ScreenImage();
    ~ScreenImage() override;
    // The frame buffer in use: the most recently constructed ScreenImage still alive.
    static ScreenImage* active();

private:
    ScreenImage* previous_;
};
