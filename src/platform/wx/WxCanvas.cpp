// The picture on the main frame: the canvas child that paints it, and the conversion of each
// frame's palette indices into the scaled pixels it paints, limited to what changed.
#include <wx/dcclient.h>
#include <wx/graphics.h>
#include <wx/rawbmp.h>
#include <wx/wx.h>

#include <algorithm>

#include "platform/FramePixels.h"
#include "platform/PassTimes.h"
#include "platform/wx/WxBackend.h"

namespace wxbackend {

// Windows MK_ flags of a mouse event.
unsigned mouseKeyFlags(const wxMouseEvent& e)
{
    // The bits add up, so a move with the left button and Control held gives 1 | 8 = 9.
    unsigned flags = 0;
    if (e.LeftIsDown()) flags |= 1;
    if (e.RightIsDown()) flags |= 2;
    if (e.ShiftDown()) flags |= 4;
    if (e.ControlDown()) flags |= 8;
    if (e.MiddleIsDown()) flags |= 0x10;
    return flags;
}

namespace {

// The picture: a child at the picture offset that paints the persistent bitmap. Painting happens
// only here (a client DC does not work on every GTK backend).
class Canvas : public wxWindow {
public:
    // Starts as a single pixel at the origin; the first showFrame that gets through gives it its
    // real place and size. The owner is kept by reference and must outlive the canvas.
    Canvas(wxWindow* parent, WxWindowSystem& owner)
        : wxWindow(parent, wxID_ANY, wxPoint(0, 0), wxSize(1, 1), wxWANTS_CHARS | wxBORDER_NONE), owner_(owner)
    {
        SetName(kPictureWindowName);
        // With this style the toolkit erases nothing beforehand, so onPaint has to cover the area
        // itself, even when there is no picture yet.
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        SetBackgroundColour(*wxBLACK);
        Bind(wxEVT_PAINT, &Canvas::onPaint, this);
        Bind(wxEVT_MOTION, &Canvas::onMotion, this);
        Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) { button(e, 1, true); });
        // The toolkit sends a double click in place of the second press. Without this binding a
        // quick second click would reach the program as a release with no press before it.
        Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& e) { button(e, 1, true); });
        Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) { button(e, 1, false); });
        Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent& e) { button(e, 2, true); });
        Bind(wxEVT_RIGHT_DCLICK, [this](wxMouseEvent& e) { button(e, 2, true); });
        Bind(wxEVT_RIGHT_UP, [this](wxMouseEvent& e) { button(e, 2, false); });
    }

private:
    void onPaint(wxPaintEvent&)
    {
        wxPaintDC dc(this);
        // The toolkit clips the context to what needs painting, so only changed parts are copied.
        wxGraphicsContext* gc = dc.GetGraphicsContext();
        // The surface wins when it is ready and the context has a native handle; otherwise the
        // fallback bitmap is drawn, and black before either exists.
        const PictureSurface& surface = owner_.surface();
        if (surface.ok() && gc && gc->GetNativeContext()) {
            surface.paint(gc->GetNativeContext());
            return;
        }
        const wxBitmap& picture = owner_.picture();
        if (picture.IsOk()) {
            dc.DrawBitmap(picture, 0, 0, false);
        } else {
            dc.SetBackground(*wxBLACK_BRUSH);
            dc.Clear();
        }
    }
    void onMotion(wxMouseEvent& e)
    {
        // Events count from the canvas corner, the program from the frame's, in device pixels.
        // With the canvas at (100, 20), a device scale of 2 and the mouse at (5, 5), it gets (210,
        // 50).
        const wxPoint p = GetPosition() + e.GetPosition();
        const int ds = owner_.deviceScale();
        if (WindowEvents* ev = owner_.events()) ev->onMouseMove(p.x * ds, p.y * ds, mouseKeyFlags(e));
        e.Skip();
    }
    void button(wxMouseEvent& e, int which, bool down)
    {
        if (down) SetFocus();
        if (WindowEvents* ev = owner_.events()) ev->onMouseButton(which, down);
        e.Skip();
    }

    WxWindowSystem& owner_;
};

}  // namespace

// The parent window owns the canvas and deletes it with its other children.
wxWindow* createCanvas(wxWindow* parent, WxWindowSystem& owner) { return new Canvas(parent, owner); }

void WxWindowSystem::showFrame(const uint8_t* indices, int width, int height, const uint8_t* rgb,
                               const FramePlacement& where)
{
    if (!frame_ || !canvas_ || width <= 0 || height <= 0 || where.width <= 0 || where.height <= 0) return;
    const int ds = deviceScale();
    // The placement comes in device pixels, while wx positions windows in logical ones.
    const wxRect logical(where.x / ds, where.y / ds, where.width / ds, where.height / ds);
    const size_t count = size_t(width) * size_t(height);
    const bool useSurface = PictureSurface::available();

    // Everything is converted again after a change of size, scale or colours; otherwise only the
    // rectangle in which the indices changed.
    bool whole = shownIndices_.size() != count || where.width != shownWhere_.width ||
                 where.height != shownWhere_.height || !std::equal(rgb, rgb + 256 * 3, shownColours_.begin());
    if (useSurface) {
        // A true result forces a full conversion, since changed indices alone would not fill the
        // new pixels.
        if (surface_.ensure(where.width, where.height, ds)) whole = true;
        if (!surface_.ok()) return;
    } else if (fallbackPixels_.size() != size_t(where.width) * size_t(where.height)) {
        fallbackPixels_.assign(size_t(where.width) * size_t(where.height), 0);
        whole = true;
    }
    framepixels::Rect changed{0, 0, width, height};
    // Comparing is allowed only here: `whole` is already true when the stored indices differ in
    // number, so the read stays inside them.
    if (!whole) changed = framepixels::changed(indices, shownIndices_.data(), width, height);
    const bool moved = canvas_->GetRect() != logical;
    // An identical frame in the same place ends here, with nothing converted or painted.
    if (changed.empty() && !moved) return;

    if (!changed.empty()) {
        // The colour table needs rebuilding only on a full pass, because any difference in the
        // colours sets `whole`.
        if (whole) {
            shownColours_.assign(rgb, rgb + 256 * 3);
            colourWords_.resize(256);
            framepixels::colourWords(rgb, colourWords_.data());
        }
        uint32_t* out = useSurface ? surface_.pixels() : fallbackPixels_.data();
        const size_t stride = useSurface ? surface_.stride() : size_t(where.width);
        if (useSurface) surface_.beginWrite();
        // Whole multiples only: 320 to 960 gives 3 and fits, but 320 to 1000 also gives 3 and
        // fails the test below, as 3 * 320 is not 1000. A shrunken picture gives 0 and takes the
        // other branch too.
        const int scale = where.width / width;
        framepixels::Rect dirty;
        if (scale >= 1 && where.width == width * scale && where.height == height * scale) {
            framepixels::scaleNearest(indices, size_t(width), changed, colourWords_.data(), scale, out, stride);
            // At scale 3 a change of 4 by 2 at (10, 5) becomes 12 by 6 at (30, 15).
            dirty = {changed.x * scale, changed.y * scale, changed.width * scale, changed.height * scale};
        } else {
            dirty = framepixels::sharpBilinearFootprint(changed, width, height, where.width, where.height);
            dirty.x = 0;
            dirty.width = where.width;  // whole rows: the scaler writes by row
            framepixels::scaleSharpBilinear(indices, width, height, colourWords_.data(), where.width, where.height,
                                            dirty, out, stride);
        }
        shownIndices_.assign(indices, indices + count);
        if (useSurface) {
            surface_.endWrite(dirty.x, dirty.y, dirty.width, dirty.height);
        } else {
            if (!picture_.IsOk() || picture_.GetWidth() != where.width || picture_.GetHeight() != where.height)
                picture_.Create(where.width, where.height, 24);
            wxNativePixelData data(picture_);
            if (!data) return;
            wxNativePixelData::Iterator row(data);
            for (int j = 0; j < where.height; ++j) {
                // A copy walks along the line, so that `row` stays at its start and can step
                // straight down.
                wxNativePixelData::Iterator p = row;
                const uint32_t* src = fallbackPixels_.data() + size_t(j) * size_t(where.width);
                for (int i = 0; i < where.width; ++i, ++p) {
                    // Each word holds red, green and blue from bit 16 down: 0xFF8040 gives 255,
                    // 128 and 64.
                    p.Red() = uint8_t(src[i] >> 16);
                    p.Green() = uint8_t(src[i] >> 8);
                    p.Blue() = uint8_t(src[i]);
                }
                row.OffsetY(data, 1);
            }
            // The loop above rewrote the entire bitmap, so all of it is repainted.
            dirty = {0, 0, where.width, where.height};
        }
        shownWhere_ = where;
        // Rounded outwards to logical pixels. At device scale 2, device columns 3 to 6 give x 1
        // and width 2 + 1 = 3, covering 2 to 7; without the extra one, column 6 would be missed. A
        // moved canvas is refreshed in full below instead.
        if (!moved) canvas_->RefreshRect(wxRect(dirty.x / ds, dirty.y / ds, (dirty.width + ds - 1) / ds + 1,
                                                (dirty.height + ds - 1) / ds + 1),
                                         false);
    }
    passTimes::mark("present:convert");
    // A move without changed indices comes straight here and repaints the pixels already
    // converted.
    if (moved) {
        canvas_->SetSize(logical);
        canvas_->Refresh(false);
    }
    // Paints the invalidated area now instead of at the next turn of the event loop, so the mark
    // below includes the painting.
    canvas_->Update();
    passTimes::mark("present:paint");
}

}  // namespace wxbackend
