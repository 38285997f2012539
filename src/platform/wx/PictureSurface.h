// The canvas's pixel memory: a 32-bit image surface of the toolkit's drawing library, written in
// place by the frame conversion and painted 1:1 in device pixels, never smoothed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace wxbackend {

class PictureSurface {
public:
    PictureSurface() = default;
    ~PictureSurface();
    PictureSurface(const PictureSurface&) = delete;
    PictureSurface& operator=(const PictureSurface&) = delete;

    // The drawing library's functions are looked up in the running process (the toolkit links
    // it); false where they are missing, and then nothing here draws.
    static bool available();

    // A surface of width x height device pixels shown at 1 / deviceScale of that in the
    // toolkit's units. True when it was made anew (its pixels are then undefined).
    bool ensure(int width, int height, int deviceScale);
    void release();
    bool ok() const { return surface_ != nullptr; }
    uint32_t* pixels() const { return pixels_; }
    size_t stride() const { return stride_; }  // in pixels
    int width() const { return width_; }
    int height() const { return height_; }

    // Before writing pixels / after writing the device-pixel rectangle.
    void beginWrite();
    void endWrite(int x, int y, int width, int height);
    // Paints the surface at the context's origin; `cairoContext` is the paint handler's context.
    void paint(void* cairoContext) const;

private:
    void* surface_ = nullptr;
    uint32_t* pixels_ = nullptr;
    size_t stride_ = 0;
    int width_ = 0, height_ = 0, deviceScale_ = 1;
};

}  // namespace wxbackend
