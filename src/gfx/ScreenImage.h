// The 420 x 300 frame buffer the window shows; the game is handed it as its draw target.
#pragma once
#include "gfx/Image.h"

class ScreenImage : public Image {};
