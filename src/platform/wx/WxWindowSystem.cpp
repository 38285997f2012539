// The main frame on wxWidgets: canvas, menu bar, push buttons, full screen, and the events that go
// back to the program's window object.
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/graphics.h>
#include <wx/iconbndl.h>
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/menu.h>
#include <wx/rawbmp.h>
#include <wx/settings.h>
#include <wx/utils.h>
#include <wx/wx.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/FramePixels.h"
#include "platform/wx/WxBackend.h"

namespace wxbackend {

int modalDepth = 0;

wxString fromLatin1(const std::string& bytes) { return wxString(bytes.data(), wxConvISO8859_1, bytes.size()); }

std::string toLatin1(const wxString& text)
{
    std::string out;
    out.reserve(text.length());
    for (wxUniChar c : text) {
        const wxUint32 v = c.GetValue();
        out.push_back(v < 256 ? char(v) : '?');
    }
    return out;
}

wxString plainLabel(const std::string& bytes)
{
    wxString s = fromLatin1(bytes);
    s.Replace("&", "&&");
    return s;
}

namespace {

// The desktop theme pads buttons for big touch targets; the button column needs the room for
// its captions. wx has no call for it, so GTK's own CSS functions are looked up in the running
// process (they are there, wx uses them); without them the theme's padding stays.
void trimButtonPadding(wxWindow* button)
{
    using NewProvider = void* (*)();
    using LoadData = int (*)(void*, const char*, long, void**);
    using GetContext = void* (*)(void*);
    using AddProvider = void (*)(void*, void*, unsigned);
    static auto newProvider = reinterpret_cast<NewProvider>(dlsym(RTLD_DEFAULT, "gtk_css_provider_new"));
    static auto loadData = reinterpret_cast<LoadData>(dlsym(RTLD_DEFAULT, "gtk_css_provider_load_from_data"));
    static auto getContext = reinterpret_cast<GetContext>(dlsym(RTLD_DEFAULT, "gtk_widget_get_style_context"));
    static auto addProvider = reinterpret_cast<AddProvider>(dlsym(RTLD_DEFAULT, "gtk_style_context_add_provider"));
    if (!newProvider || !loadData || !getContext || !addProvider || !button->GetHandle()) return;
    static void* provider = [] {
        void* p = newProvider();
        const char css[] = "button { padding: 2px 5px; min-height: 0; min-width: 0; }";
        loadData(p, css, -1, nullptr);
        return p;
    }();
    constexpr unsigned kApplicationPriority = 600;
    addProvider(getContext(button->GetHandle()), provider, kApplicationPriority);
}

// Windows MK_ flags of a mouse event.
unsigned keyFlags(const wxMouseEvent& e)
{
    unsigned flags = 0;
    if (e.LeftIsDown()) flags |= 1;
    if (e.RightIsDown()) flags |= 2;
    if (e.ShiftDown()) flags |= 4;
    if (e.ControlDown()) flags |= 8;
    if (e.MiddleIsDown()) flags |= 0x10;
    return flags;
}

}  // namespace

// The picture: a child at the picture offset that paints the persistent bitmap. Painting happens
// only here (a client DC does not work on every GTK backend).
class Canvas : public wxWindow {
public:
    Canvas(wxWindow* parent, WxWindowSystem& owner)
        : wxWindow(parent, wxID_ANY, wxPoint(0, 0), wxSize(1, 1), wxWANTS_CHARS | wxBORDER_NONE), owner_(owner)
    {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        SetBackgroundColour(*wxBLACK);
        Bind(wxEVT_PAINT, &Canvas::onPaint, this);
        Bind(wxEVT_MOTION, &Canvas::onMotion, this);
        Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) { button(e, 1, true); });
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
        const wxPoint p = GetPosition() + e.GetPosition();
        const int ds = owner_.deviceScale();
        if (WindowEvents* ev = owner_.events()) ev->onMouseMove(p.x * ds, p.y * ds, keyFlags(e));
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

WxWindowSystem::WxWindowSystem() = default;

WxWindowSystem::~WxWindowSystem()
{
    if (frame_) destroyWindow();
}

bool WxWindowSystem::createWindow(const std::string& title, int clientWidth, int clientHeight,
                                  const MenuTemplate& menu, WindowEvents* events)
{
    if (frame_) return false;
    events_ = events;
    clientWidth_ = clientWidth;
    clientHeight_ = clientHeight;

    // Created resizable: full screen only works on such a frame. The windowed size is held by the
    // min/max client size instead.
    frame_ = new wxFrame(nullptr, wxID_ANY, fromLatin1(title), wxDefaultPosition, wxDefaultSize,
                         wxDEFAULT_FRAME_STYLE);
    frame_->SetBackgroundColour(*wxBLACK);
    // The frame paints itself also while it is being destroyed, when frame_ is already gone.
    frame_->Bind(wxEVT_PAINT, [this, frame = frame_](wxPaintEvent&) {
        wxPaintDC dc(frame);
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        // Behind the button column the buttons' own face colour, so that no black shows in the
        // seams between their rounded corners.
        wxRect column;
        for (const ButtonInfo& info : buttons_) column = column.IsEmpty() ? info.button->GetRect() : column.Union(info.button->GetRect());
        if (column.IsEmpty()) return;
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
        dc.DrawRectangle(column);
    });

    auto* bar = new wxMenuBar;
    menuTexts_.clear();
    menuCommands_.clear();
    for (const MenuItemTemplate& top : menu) {
        MenuTexts texts;
        texts.text = top.caption;
        texts.hasSubmenu = !top.items.empty();
        auto* sub = new wxMenu;
        // wx takes item ids below 0x7fff only; the command ids go through a table. A nested
        // submenu takes a number too (so its label can be found again) but sends no command.
        auto addItems = [&](auto& self, wxMenu* into, const std::vector<MenuItemTemplate>& items) -> void {
            for (const MenuItemTemplate& item : items) {
                const int wxId = kFirstMenuId + int(menuCommands_.size());
                menuCommands_.push_back(item.items.empty() ? item.id : 0);
                texts.items.push_back(item.caption);
                texts.ids.push_back(wxId);
                if (item.items.empty()) {
                    into->Append(wxId, plainLabel(item.caption), wxString(),
                                 item.checkable ? wxITEM_CHECK : wxITEM_NORMAL);
                    continue;
                }
                auto* nested = new wxMenu;
                into->Append(wxId, plainLabel(item.caption), nested);
                self(self, nested, item.items);
            }
        };
        addItems(addItems, sub, top.items);
        bar->Append(sub, plainLabel(top.caption));
        menuTexts_.push_back(std::move(texts));
    }
    frame_->SetMenuBar(bar);
    // A top-level item without a submenu (the spacer) is inactive.
    for (size_t i = 0; i < menuTexts_.size(); ++i)
        if (!menuTexts_[i].hasSubmenu) bar->EnableTop(i, false);

    canvas_ = new Canvas(frame_, *this);

    const int ds = deviceScale();
    const wxSize client(clientWidth / ds, clientHeight / ds);
    frame_->SetClientSize(client);
    frame_->SetMinClientSize(client);
    frame_->SetMaxClientSize(client);
    bindFrameEvents();
    frame_->Show();
    canvas_->SetFocus();
    return true;
}

void WxWindowSystem::bindFrameEvents()
{
    frame_->Bind(wxEVT_MENU, [this](wxCommandEvent& e) {
        const int index = e.GetId() - kFirstMenuId;
        if (events_ && index >= 0 && index < int(menuCommands_.size()) && menuCommands_[index] != 0)
            events_->onMenuCommand(menuCommands_[index]);
    });
    frame_->Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& e) {
        e.Skip();
        if (e.GetActive()) return;
        if (keys_) keys_->releaseAll();  // key-ups after this point go elsewhere
        // To another program: its keys are none of ours. To our own dialog: keys still held are
        // what the dialog must not take for an answer.
        if (keys_ && modalDepth == 0) keys_->forgetRaw();
        if (events_) events_->onDeactivate(modalDepth == 0);
    });
    frame_->Bind(wxEVT_ICONIZE, [this](wxIconizeEvent& e) {
        e.Skip();
        if (keys_) keys_->releaseAll();
        if (keys_) keys_->forgetRaw();
        if (!events_) return;
        if (e.IsIconized())
            events_->onMinimize();
        else
            events_->onRestore();
    });
    frame_->Bind(wxEVT_MAXIMIZE, [this](wxMaximizeEvent&) {
        // The maximize box is the full-screen wish; the window itself never maximizes. A window
        // manager may report full screen as maximized too: that is no request.
        if (undoingMaximize_ || fullScreen_) return;
        undoingMaximize_ = true;
        if (events_) events_->onMaximizeRequest();
        frame_->CallAfter([this] {
            if (frame_ && frame_->IsMaximized()) frame_->Maximize(false);
            undoingMaximize_ = false;
        });
    });
    frame_->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
        if (events_) events_->onCloseRequest();
        // The program destroys the window itself once its loop has seen the close.
        if (e.CanVeto())
            e.Veto();
        else
            e.Skip();
    });
    frame_->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& e) {
        e.Skip();
        if (e.GetEventObject() != frame_) return;
        frameGone();
        if (events_) events_->onCloseRequest();
    });
    frame_->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        e.Skip();
        // Under a window manager the full-screen size arrives late; lay out when it does.
        if (events_) events_->onPaint();
    });
    // The black surround in full screen reports the pointer too, in client coordinates.
    frame_->Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
        const int ds = deviceScale();
        if (events_) events_->onMouseMove(e.GetX() * ds, e.GetY() * ds, keyFlags(e));
    });
    frame_->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) { if (events_) events_->onMouseButton(1, true); });
    frame_->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) { if (events_) events_->onMouseButton(1, false); });
    frame_->Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent&) { if (events_) events_->onMouseButton(2, true); });
    frame_->Bind(wxEVT_RIGHT_UP, [this](wxMouseEvent&) { if (events_) events_->onMouseButton(2, false); });
}

void WxWindowSystem::frameGone()
{
    frame_ = nullptr;
    canvas_ = nullptr;
    buttons_.clear();
    fullScreen_ = false;
}

void WxWindowSystem::pumpEvents()
{
    if (!loop_) return;
    while (loop_->Pending()) loop_->Dispatch();
    // Without these two, CallAfter never runs and Close/Destroy never finish.
    if (wxTheApp) wxTheApp->ProcessPendingEvents();
    loop_->ProcessIdle();
}

int WxWindowSystem::deviceScale() const
{
    const double factor = frame_ ? frame_->GetContentScaleFactor() : wxDisplay(0u).GetScaleFactor();
    return std::max(1, int(std::lround(factor)));
}

void WxWindowSystem::showFrame(const uint8_t* indices, int width, int height, const uint8_t* rgb,
                               const FramePlacement& where)
{
    if (!frame_ || !canvas_ || width <= 0 || height <= 0 || where.width <= 0 || where.height <= 0) return;
    const int ds = deviceScale();
    const wxRect logical(where.x / ds, where.y / ds, where.width / ds, where.height / ds);
    const size_t count = size_t(width) * size_t(height);
    const bool useSurface = PictureSurface::available();

    // Everything is converted again after a change of size, scale or colours; otherwise only the
    // rectangle in which the indices changed.
    bool whole = shownIndices_.size() != count || where.width != shownWhere_.width ||
                 where.height != shownWhere_.height || !std::equal(rgb, rgb + 256 * 3, shownColours_.begin());
    if (useSurface) {
        if (surface_.ensure(where.width, where.height, ds)) whole = true;
        if (!surface_.ok()) return;
    } else if (fallbackPixels_.size() != size_t(where.width) * size_t(where.height)) {
        fallbackPixels_.assign(size_t(where.width) * size_t(where.height), 0);
        whole = true;
    }
    framepixels::Rect changed{0, 0, width, height};
    if (!whole) changed = framepixels::changed(indices, shownIndices_.data(), width, height);
    const bool moved = canvas_->GetRect() != logical;
    if (changed.empty() && !moved) return;

    if (!changed.empty()) {
        if (whole) {
            shownColours_.assign(rgb, rgb + 256 * 3);
            colourWords_.resize(256);
            framepixels::colourWords(rgb, colourWords_.data());
        }
        uint32_t* out = useSurface ? surface_.pixels() : fallbackPixels_.data();
        const size_t stride = useSurface ? surface_.stride() : size_t(where.width);
        if (useSurface) surface_.beginWrite();
        const int scale = where.width / width;
        framepixels::Rect dirty;
        if (scale >= 1 && where.width == width * scale && where.height == height * scale) {
            framepixels::scaleNearest(indices, size_t(width), changed, colourWords_.data(), scale, out, stride);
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
                wxNativePixelData::Iterator p = row;
                const uint32_t* src = fallbackPixels_.data() + size_t(j) * size_t(where.width);
                for (int i = 0; i < where.width; ++i, ++p) {
                    p.Red() = uint8_t(src[i] >> 16);
                    p.Green() = uint8_t(src[i] >> 8);
                    p.Blue() = uint8_t(src[i]);
                }
                row.OffsetY(data, 1);
            }
            dirty = {0, 0, where.width, where.height};
        }
        shownWhere_ = where;
        if (!moved) canvas_->RefreshRect(wxRect(dirty.x / ds, dirty.y / ds, (dirty.width + ds - 1) / ds + 1,
                                                (dirty.height + ds - 1) / ds + 1),
                                         false);
    }
    if (moved) {
        canvas_->SetSize(logical);
        canvas_->Refresh(false);
    }
    canvas_->Update();
}

void WxWindowSystem::clientSize(int& width, int& height) const
{
    if (!frame_) {
        width = clientWidth_;
        height = clientHeight_;
        return;
    }
    frame_->GetClientSize(&width, &height);
    const int ds = deviceScale();
    width *= ds;
    height *= ds;
}

void WxWindowSystem::resizeClient(int width, int height)
{
    clientWidth_ = width;
    clientHeight_ = height;
    if (!frame_ || fullScreen_) return;  // leaving full screen restores this size
    const int ds = deviceScale();
    const wxSize client(width / ds, height / ds);
    // The old limits would refuse the new size: clear them first.
    frame_->SetMinClientSize(wxDefaultSize);
    frame_->SetMaxClientSize(wxDefaultSize);
    frame_->SetClientSize(client);
    frame_->SetMinClientSize(client);
    frame_->SetMaxClientSize(client);
}

void WxWindowSystem::setZoom(int zoom)
{
    if (zoom == zoom_) return;
    zoom_ = zoom;
    applyButtonTexts();
}

int WxWindowSystem::submenuCount(int top) const
{
    if (top < 0 || top >= menuCount()) return 0;
    return int(menuTexts_[top].items.size());
}

std::string WxWindowSystem::menuText(int top, int sub) const
{
    if (top < 0 || top >= menuCount()) return {};
    const MenuTexts& t = menuTexts_[top];
    if (sub < 0) return t.text;
    if (sub >= int(t.items.size())) return {};
    return t.items[sub];
}

void WxWindowSystem::setMenuText(int top, int sub, const std::string& text)
{
    if (top < 0 || top >= menuCount()) return;
    MenuTexts& t = menuTexts_[top];
    wxMenuBar* bar = frame_ ? frame_->GetMenuBar() : nullptr;
    if (sub < 0) {
        t.text = text;
        if (!bar) return;
        bar->SetMenuLabel(top, plainLabel(text));
        // The spacer has nothing to open and stays inactive.
        if (t.hasSubmenu) bar->EnableTop(top, true);
        return;
    }
    if (sub >= int(t.items.size())) return;
    t.items[sub] = text;
    if (!bar) return;
    if (wxMenuItem* item = bar->FindItem(t.ids[sub])) {
        item->SetItemLabel(plainLabel(text));
        item->Enable(true);
        if (item->IsCheckable()) item->Check(false);
    }
}

void WxWindowSystem::setMenuCheck(uint16_t command, bool checked)
{
    wxMenuBar* bar = frame_ ? frame_->GetMenuBar() : nullptr;
    if (!bar) return;
    for (size_t i = 0; i < menuCommands_.size(); ++i) {
        if (menuCommands_[i] != command) continue;
        wxMenuItem* item = bar->FindItem(kFirstMenuId + int(i));
        if (item && item->IsCheckable()) item->Check(checked);
    }
}

void WxWindowSystem::redrawMenu()
{
    if (frame_ && frame_->GetMenuBar()) frame_->GetMenuBar()->Refresh();
}

int WxWindowSystem::createButton(const std::string& caption, int x, int y, int width, int height, bool multiLine)
{
    if (!frame_) return 0;
    const int ds = deviceScale();
    auto* button = new wxButton(frame_, wxID_ANY, wxEmptyString, wxPoint(x / ds, y / ds),
                                wxSize(width / ds, height / ds), wxBU_LEFT | wxBU_EXACTFIT);
    // A point smaller than the desktop's font, so that two-line captions fit the short buttons.
    wxFont font = button->GetFont();
    font.SetPointSize(std::max(6, font.GetPointSize() - 1));
    button->SetFont(font);
    trimButtonPadding(button);
    // The game keys must never click a button, and focus must stay on the canvas.
    button->SetCanFocus(false);
    buttons_.push_back({button, caption, multiLine, font.GetPointSize()});
    const int handle = int(buttons_.size());
    applyButtonTexts();
    button->Bind(wxEVT_BUTTON, [this, handle](wxCommandEvent&) {
        if (events_) events_->onButtonClicked(handle);
        focusCanvas();
    });
    return handle;
}

void WxWindowSystem::applyButtonTexts()
{
    if (buttons_.empty()) return;
    // One font size for the whole column: the zoomed base size, or the largest size below it at
    // which every caption fits its button. Multi-line captions break at spaces, as a native
    // multi-line button does; a single line that is too wide (a web address) breaks after a dot.
    double size = std::max(6.0, double(buttons_.front().basePointSize) * zoom_ / deviceScale());
    std::vector<wxString> labels(buttons_.size());
    for (;; size -= 0.5) {
        bool allFit = true;
        for (size_t i = 0; i < buttons_.size(); ++i) {
            const ButtonInfo& info = buttons_[i];
            wxButton* b = info.button;
            wxFont font = b->GetFont();
            font.SetFractionalPointSize(size);
            b->SetFont(font);
            const int room = b->GetSize().x - buttonPadding(b);
            wxString label = fromLatin1(info.caption);
            if (info.multiLine || label.Contains("\n"))
                label = wrapToWidth(b, label, room, ' ');
            else if (b->GetTextExtent(label).x > room)
                label = wrapToWidth(b, label, room, '.');
            labels[i] = label;
            const wxArrayString lines = wxSplit(label, '\n', '\0');
            int widest = 0;
            for (const wxString& line : lines) widest = std::max(widest, b->GetTextExtent(line).x);
            const int height = int(lines.size()) * b->GetCharHeight();
            if (widest > room || height > b->GetSize().y) allFit = false;
        }
        if (allFit || size <= 6.0) break;
    }
    for (size_t i = 0; i < buttons_.size(); ++i) buttons_[i].button->SetLabelText(labels[i]);
}

int WxWindowSystem::buttonPadding(wxButton* like)
{
    if (buttonPadding_ < 0) {
        // A throwaway button of the same kind, free of the fixed size, tells the frame's width.
        const wxString probe = "MMMMMMMMMM";
        auto* sample = new wxButton(frame_, wxID_ANY, probe, wxDefaultPosition, wxDefaultSize,
                                    wxBU_LEFT | wxBU_EXACTFIT);
        sample->SetFont(like->GetFont());
        trimButtonPadding(sample);
        sample->InvalidateBestSize();
        // The probe can report its size before the style sheet above reaches it; never count on
        // less than that sheet's 5 px a side and the 1 px border, or a caption that "fits" ends
        // on the button's edge.
        constexpr int kStyledPadding = 2 * (5 + 1);
        buttonPadding_ = std::max(kStyledPadding, sample->GetBestSize().x - sample->GetTextExtent(probe).x);
        sample->Destroy();
    }
    return buttonPadding_;
}

wxString WxWindowSystem::wrapToWidth(wxWindow* w, const wxString& text, int width, wxChar breakAfter)
{
    // Words end at a space (which the break swallows) or after a dot (which stays on its line).
    wxString out;
    const wxArrayString lines = wxSplit(text, '\n', '\0');
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) out += '\n';
        std::vector<wxString> words;
        wxString word;
        for (wxChar c : lines[i]) {
            if (breakAfter == ' ' && c == ' ') {
                words.push_back(word);
                word.clear();
            } else {
                word += c;
                if (breakAfter != ' ' && c == breakAfter) {
                    words.push_back(word);
                    word.clear();
                }
            }
        }
        if (!word.empty() || words.empty()) words.push_back(word);
        const wxString joiner = breakAfter == ' ' ? wxString(" ") : wxString();
        wxString line;
        bool first = true;
        for (const wxString& piece : words) {
            const wxString candidate = first ? piece : line + joiner + piece;
            if (!first && w->GetTextExtent(candidate).x > width) {
                out += line + '\n';
                line = piece;
            } else {
                line = candidate;
            }
            first = false;
        }
        out += line;
    }
    return out;
}

void WxWindowSystem::setButtonText(int handle, const std::string& text)
{
    if (handle < 1 || handle > int(buttons_.size())) return;
    buttons_[handle - 1].caption = text;
    applyButtonTexts();
}

void WxWindowSystem::moveButton(int handle, int x, int y, int width, int height)
{
    if (handle < 1 || handle > int(buttons_.size())) return;
    wxButton* b = buttons_[handle - 1].button;
    const int ds = deviceScale();
    const bool resized = b->GetSize() != wxSize(width / ds, height / ds);
    b->SetSize(x / ds, y / ds, width / ds, height / ds);
    if (resized) applyButtonTexts();  // the captions wrap to the new width
    b->Refresh();
    if (frame_) frame_->Refresh(false);  // the column's backdrop follows the buttons
}

void WxWindowSystem::focusCanvas()
{
    if (canvas_) canvas_->SetFocus();
}

void WxWindowSystem::setFullScreen(bool on)
{
    if (!frame_ || on == fullScreen_) return;
    fullScreen_ = on;
    const int ds = deviceScale();
    const wxSize client(clientWidth_ / ds, clientHeight_ / ds);
    if (on) {
        frame_->SetMinClientSize(wxDefaultSize);
        frame_->SetMaxClientSize(wxDefaultSize);
        // The menu bar stays, so that the game can be left and configured from full screen.
        frame_->ShowFullScreen(true, wxFULLSCREEN_NOBORDER | wxFULLSCREEN_NOCAPTION);
    } else {
        frame_->ShowFullScreen(false);
        frame_->SetMinClientSize(client);
        frame_->SetMaxClientSize(client);
        frame_->SetClientSize(client);
    }
    focusCanvas();
}

void WxWindowSystem::desktopSize(int& width, int& height) const
{
    wxDisplaySize(&width, &height);
    const int ds = deviceScale();
    width *= ds;
    height *= ds;
}

void WxWindowSystem::workArea(int& width, int& height) const
{
    const int index = frame_ ? wxDisplay::GetFromWindow(frame_) : 0;
    const wxRect area = wxDisplay(unsigned(index < 0 ? 0 : index)).GetClientArea();
    const int ds = deviceScale();
    width = area.width * ds;
    height = area.height * ds;
}

void WxWindowSystem::windowChrome(int& width, int& height) const
{
    // Measured from the window once it exists; before that a typical frame and menu bar.
    width = 16;
    height = 80;
    if (!frame_) return;
    const wxSize outer = frame_->GetSize(), inner = frame_->GetClientSize();
    const int ds = deviceScale();
    if (outer.x > inner.x && outer.y > inner.y) {
        width = (outer.x - inner.x) * ds;
        height = (outer.y - inner.y) * ds;
    }
}

bool WxWindowSystem::isForeground() const { return frame_ && frame_->IsActive(); }

void WxWindowSystem::destroyWindow()
{
    if (!frame_) return;
    wxFrame* frame = frame_;
    events_ = nullptr;  // no more events into an object that may be going away
    if (fullScreen_) frame->ShowFullScreen(false);
    frameGone();
    frame->Destroy();
    pumpEvents();
}

std::vector<DisplayMode> WxWindowSystem::displayModes() const
{
    std::vector<DisplayMode> modes;
    if (wxDisplay::GetCount() == 0) return modes;
    wxDisplay display(0u);
    const wxArrayVideoModes list = display.GetModes();
    for (size_t i = 0; i < list.GetCount(); ++i) {
        const wxVideoMode& m = list[i];
        modes.push_back({m.GetWidth(), m.GetHeight(), m.GetDepth(), m.GetRefresh()});
    }
    return modes;
}

bool WxWindowSystem::changeDisplayMode(const DisplayMode& mode, unsigned fields)
{
    if (wxDisplay::GetCount() == 0) return false;
    // wx treats a zero member as "any", which is what a member not in `fields` means.
    const wxVideoMode wanted(fields & DisplayMode::Width ? mode.width : 0, fields & DisplayMode::Height ? mode.height : 0,
                             fields & DisplayMode::BitsPerPixel ? mode.bitsPerPixel : 0,
                             fields & DisplayMode::Frequency ? mode.frequency : 0);
    wxDisplay display(0u);
    return display.ChangeMode(wanted);
}

void WxWindowSystem::restoreDisplayMode()
{
    if (wxDisplay::GetCount() == 0) return;
    wxDisplay display(0u);
    display.ResetMode();
}

void WxWindowSystem::setIcons(const std::vector<std::span<const uint8_t>>& pngFiles)
{
    if (!frame_) return;
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    wxIconBundle icons;
    for (const std::span<const uint8_t>& png : pngFiles) {
        if (png.empty()) continue;
        wxMemoryInputStream stream(png.data(), png.size());
        wxImage image;
        if (!image.LoadFile(stream, wxBITMAP_TYPE_PNG)) continue;
        wxIcon icon;
        icon.CopyFromBitmap(wxBitmap(image));
        icons.AddIcon(icon);
    }
    if (!icons.IsEmpty()) frame_->SetIcons(icons);
}

// ---- keys ----

int WxKeySource::gameKey(int code)
{
    switch (code) {
    case WXK_LEFT:
    case WXK_NUMPAD_LEFT: return Key::Left;
    case WXK_RIGHT:
    case WXK_NUMPAD_RIGHT: return Key::Right;
    case WXK_UP:
    case WXK_NUMPAD_UP: return Key::Up;
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN: return Key::Down;
    case WXK_SPACE: return Key::Space;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER: return Key::Return;
    case WXK_F1: return Key::F1;
    case 'M': return Key::M;
    case 'P': return Key::P;
    case WXK_PAUSE: return Key::Pause;
    default: return 0;
    }
}

namespace {
wxKeyCode toWx(int key)
{
    switch (key) {
    case Key::Left: return WXK_LEFT;
    case Key::Right: return WXK_RIGHT;
    case Key::Up: return WXK_UP;
    case Key::Down: return WXK_DOWN;
    case Key::Space: return WXK_SPACE;
    case Key::Return: return WXK_RETURN;
    case Key::F1: return WXK_F1;
    case Key::M: return wxKeyCode('M');
    case Key::P: return wxKeyCode('P');
    case Key::Pause: return WXK_PAUSE;
    default: return WXK_NONE;
    }
}
}  // namespace

bool WxKeySource::keyState(int key)
{
    if (state_.query(key)) return true;
    // Before the window exists no key events arrive; the display's own key map still tells
    // whether a key is held (the Enter still down from launching the program).
    if (!windows_.hasWindow()) {
        const wxKeyCode code = toWx(key);
        return code != WXK_NONE && wxGetKeyState(code);
    }
    return false;
}

bool WxKeySource::windowInFront() { return windows_.isForeground(); }

int GameKeyFilter::FilterEvent(wxEvent& event)
{
    const wxEventType type = event.GetEventType();
    if (type != wxEVT_CHAR_HOOK && type != wxEVT_KEY_DOWN && type != wxEVT_KEY_UP) return Event_Skip;
    wxFrame* frame = windows_.frame();
    auto& keyEvent = static_cast<wxKeyEvent&>(event);
    const int code = keyEvent.GetKeyCode();
    const int key = WxKeySource::gameKey(code);
    auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
    KeyGuard* guard = window ? keys_.guardOf(window) : nullptr;
    const bool inMainFrame = frame && window && wxGetTopLevelParent(window) == frame;

    if (type == wxEVT_KEY_UP) {
        keys_.rawUp(code);
        if (key) keys_.keyUp(key);  // wherever it arrives, a released key is no longer held
        // A released key is released for every open dialog, wherever its key-up arrives.
        if (guard) {
            const bool accepted = guard->up(code);
            keys_.releaseInGuards(code);
            return accepted ? Event_Skip : Event_Processed;
        }
        keys_.releaseInGuards(code);
        return key && inMainFrame ? Event_Processed : Event_Skip;
    }
    keys_.rawDown(code);
    // An open dialog takes only the presses that began after its first moments.
    if (guard) return guard->down(code, monotonicMs()) ? Event_Skip : Event_Processed;
    if (!frame || !inMainFrame) return Event_Skip;  // other windows get their keys untouched
    if (type == wxEVT_CHAR_HOOK && code == WXK_F11 && !keyEvent.HasAnyModifiers()) {
        if (WindowEvents* ev = windows_.events()) ev->onMaximizeRequest();
        return Event_Processed;
    }
    if (type == wxEVT_CHAR_HOOK && (keyEvent.GetModifiers() & ~wxMOD_SHIFT) == wxMOD_CONTROL) {
        // Zoom keys; '+' comes as '=' or '+', with or without Shift, depending on the layout.
        const int code = keyEvent.GetKeyCode();
        const int step = code == '+' || code == '=' || code == WXK_NUMPAD_ADD             ? 1
                         : code == '-' || code == WXK_NUMPAD_SUBTRACT                     ? -1
                         : code == '0' || code == WXK_NUMPAD0 || code == WXK_NUMPAD_INSERT ? 0
                                                                                          : 2;
        if (step != 2) {
            if (WindowEvents* ev = windows_.events()) ev->onZoomRequest(step);
            return Event_Processed;
        }
    }
    if (!key) return Event_Skip;
    // Ctrl+M, Alt+M and the like are not the mute key.
    if (key == Key::M && keyEvent.HasAnyModifiers()) return Event_Skip;
    if (type == wxEVT_CHAR_HOOK) keys_.keyDown(key);
    return Event_Processed;
}

void WxKeySource::openGuard(wxWindow* dialog) { guards_.push_back({dialog, KeyGuard(monotonicMs(), rawDown_)}); }

void WxKeySource::closeGuard(wxWindow* dialog)
{
    for (auto it = guards_.begin(); it != guards_.end(); ++it)
        if (it->dialog == dialog) {
            guards_.erase(it);
            return;
        }
}

void WxKeySource::releaseInGuards(int wxKeyCode)
{
    for (Guarded& g : guards_) g.guard.up(wxKeyCode);
}

KeyGuard* WxKeySource::guardOf(wxWindow* window)
{
    if (guards_.empty()) return nullptr;
    wxWindow* top = wxGetTopLevelParent(window);
    for (Guarded& g : guards_)
        if (g.dialog == top) return &g.guard;
    return nullptr;
}

uint32_t monotonicMs()
{
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace wxbackend
