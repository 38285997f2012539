// The picture's image surface, through the drawing library's own functions in the process.
#include "platform/wx/PictureSurface.h"

#include <type_traits>

#include "platform/wx/ProcessSymbol.h"

namespace wxbackend {

namespace {

// The few entry points used, with the library's stable C signatures.
struct CairoApi {
    void* (*imageSurfaceCreate)(int format, int width, int height) = nullptr;
    unsigned char* (*imageSurfaceGetData)(void* surface) = nullptr;
    int (*imageSurfaceGetStride)(void* surface) = nullptr;
    int (*surfaceStatus)(void* surface) = nullptr;
    void (*surfaceFlush)(void* surface) = nullptr;
    void (*surfaceMarkDirtyRectangle)(void* surface, int x, int y, int width, int height) = nullptr;
    void (*surfaceSetDeviceScale)(void* surface, double x, double y) = nullptr;
    void (*surfaceDestroy)(void* surface) = nullptr;
    void (*save)(void* cr) = nullptr;
    void (*restore)(void* cr) = nullptr;
    void (*setSourceSurface)(void* cr, void* surface, double x, double y) = nullptr;
    void* (*getSource)(void* cr) = nullptr;
    void (*patternSetFilter)(void* pattern, int filter) = nullptr;
    void (*paint)(void* cr) = nullptr;
    // True only when every lookup below succeeded. Check it before the first call through any
    // pointer, since a failed lookup leaves pointers null.
    bool ok = false;

    static const CairoApi& get()
    {
        // The lookups run once, on the first call, and their result is kept for the rest of the
        // process, a failure included.
        static const CairoApi api = [] {
            CairoApi a;
            // The function type comes from the member passed in, so the signature declared above
            // is all that gives the looked-up address its type; a wrong one would still compile.
            auto find = [](auto& fn, const char* name) {
                fn = processSymbol<std::remove_reference_t<decltype(fn)>>(name);
                return fn != nullptr;
            };
            // The chain stops at the first missing name, so the members after it keep their null
            // defaults.
            a.ok = find(a.imageSurfaceCreate, "cairo_image_surface_create") &&
                   find(a.imageSurfaceGetData, "cairo_image_surface_get_data") &&
                   find(a.imageSurfaceGetStride, "cairo_image_surface_get_stride") &&
                   find(a.surfaceStatus, "cairo_surface_status") && find(a.surfaceFlush, "cairo_surface_flush") &&
                   find(a.surfaceMarkDirtyRectangle, "cairo_surface_mark_dirty_rectangle") &&
                   find(a.surfaceSetDeviceScale, "cairo_surface_set_device_scale") &&
                   find(a.surfaceDestroy, "cairo_surface_destroy") && find(a.save, "cairo_save") &&
                   find(a.restore, "cairo_restore") && find(a.setSourceSurface, "cairo_set_source_surface") &&
                   find(a.getSource, "cairo_get_source") && find(a.patternSetFilter, "cairo_pattern_set_filter") &&
                   find(a.paint, "cairo_paint");
            return a;
        }();
        return api;
    }
};

constexpr int kFormatRgb24 = 1;    // 32 bits a pixel, 0x00RRGGBB in the machine's byte order
constexpr int kFilterNearest = 3;  // no smoothing when the toolkit's units and pixels differ

}  // namespace

bool PictureSurface::available() { return CairoApi::get().ok; }

PictureSurface::~PictureSurface() { release(); }

void PictureSurface::release()
{
    // A non-null surface implies the lookups succeeded, because ensure() stores one only after
    // checking ok.
    if (surface_) CairoApi::get().surfaceDestroy(surface_);
    surface_ = nullptr;
    pixels_ = nullptr;
    stride_ = 0;
    width_ = height_ = 0;
}

// False means either that the present surface still fits or that none could be made; ok() tells
// the two apart.
bool PictureSurface::ensure(int width, int height, int deviceScale)
{
    if (surface_ && width == width_ && height == height_ && deviceScale == deviceScale_) return false;
    // The old surface goes before the new size is checked, so a failure leaves the object empty
    // rather than holding a stale size.
    release();
    const CairoApi& api = CairoApi::get();
    if (!api.ok || width <= 0 || height <= 0) return false;
    void* surface = api.imageSurfaceCreate(kFormatRgb24, width, height);
    // Cairo reports failure through an error surface rather than null, so the status has to be
    // read; 0 is success.
    if (!surface || api.surfaceStatus(surface) != 0) {
        if (surface) api.surfaceDestroy(surface);
        return false;
    }
    // With a scale of 2, 800 device pixels cover 400 toolkit units.
    api.surfaceSetDeviceScale(surface, deviceScale, deviceScale);
    surface_ = surface;
    pixels_ = reinterpret_cast<uint32_t*>(api.imageSurfaceGetData(surface));
    // Cairo gives the stride in bytes; a 3200-byte row becomes 800 pixels, so row y starts at
    // pixels() + y * stride().
    stride_ = size_t(api.imageSurfaceGetStride(surface)) / sizeof(uint32_t);
    width_ = width;
    height_ = height;
    deviceScale_ = deviceScale;
    return true;
}

void PictureSurface::beginWrite()
{
    // Cairo must finish any pending drawing before the memory is written directly.
    if (surface_) CairoApi::get().surfaceFlush(surface_);
}

void PictureSurface::endWrite(int x, int y, int width, int height)
{
    // Tells cairo that the pixels changed behind its back, so that it doesn't go on using a cached
    // copy.
    if (surface_) CairoApi::get().surfaceMarkDirtyRectangle(surface_, x, y, width, height);
}

void PictureSurface::paint(void* cr) const
{
    if (!surface_ || !cr) return;
    const CairoApi& api = CairoApi::get();
    api.save(cr);
    api.setSourceSurface(cr, surface_, 0, 0);
    // The filter belongs to the pattern the line above has just created, so it must be set after
    // that and on each paint.
    api.patternSetFilter(api.getSource(cr), kFilterNearest);
    api.paint(cr);
    api.restore(cr);
}

}  // namespace wxbackend
