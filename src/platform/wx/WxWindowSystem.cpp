// The main frame on wxWidgets: canvas, menu bar, push buttons, full screen, and the events that go
// back to the program's window object.
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/iconbndl.h>
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/menu.h>
#include <wx/rawbmp.h>
#include <wx/utils.h>
#include <wx/wx.h>

#include <dlfcn.h>

#include <algorithm>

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
        if (WindowEvents* ev = owner_.events()) ev->onMouseMove(p.x, p.y, keyFlags(e));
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

    auto* bar = new wxMenuBar;
    menuTexts_.clear();
    menuCommands_.clear();
    for (const MenuItemTemplate& top : menu) {
        MenuTexts texts;
        texts.text = top.caption;
        texts.hasSubmenu = !top.items.empty();
        auto* sub = new wxMenu;
        for (const MenuItemTemplate& item : top.items) {
            // wx takes item ids below 0x7fff only; the command ids go through a table.
            const int wxId = kFirstMenuId + int(menuCommands_.size());
            menuCommands_.push_back(item.id);
            sub->Append(wxId, plainLabel(item.caption), wxString(), item.checkable ? wxITEM_CHECK : wxITEM_NORMAL);
            texts.items.push_back(item.caption);
            texts.ids.push_back(wxId);
        }
        bar->Append(sub, plainLabel(top.caption));
        menuTexts_.push_back(std::move(texts));
    }
    frame_->SetMenuBar(bar);
    // A top-level item without a submenu (the spacer) is inactive.
    for (size_t i = 0; i < menuTexts_.size(); ++i)
        if (!menuTexts_[i].hasSubmenu) bar->EnableTop(i, false);

    canvas_ = new Canvas(frame_, *this);

    const wxSize client(clientWidth, clientHeight);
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
        if (events_ && index >= 0 && index < int(menuCommands_.size())) events_->onMenuCommand(menuCommands_[index]);
    });
    frame_->Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& e) {
        e.Skip();
        if (e.GetActive()) return;
        if (keys_) keys_->releaseAll();  // key-ups after this point go elsewhere
        if (events_) events_->onDeactivate(modalDepth == 0);
    });
    frame_->Bind(wxEVT_ICONIZE, [this](wxIconizeEvent& e) {
        e.Skip();
        if (keys_) keys_->releaseAll();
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
        if (events_) events_->onMouseMove(e.GetX(), e.GetY(), keyFlags(e));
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

void WxWindowSystem::showFrame(const uint8_t* indices, int width, int height, const uint8_t* rgb, int x, int y)
{
    if (!frame_ || !canvas_ || width <= 0 || height <= 0) return;
    const wxRect where(x, y, width, height);
    const size_t count = size_t(width) * size_t(height);
    const bool sameFrame = picture_.IsOk() && canvas_->GetRect() == where && shownIndices_.size() == count &&
                           std::equal(indices, indices + count, shownIndices_.begin()) &&
                           std::equal(rgb, rgb + 256 * 3, shownColours_.begin());
    if (sameFrame) return;
    shownIndices_.assign(indices, indices + count);
    shownColours_.assign(rgb, rgb + 256 * 3);
    if (!picture_.IsOk() || picture_.GetWidth() != width || picture_.GetHeight() != height)
        picture_.Create(width, height, 24);
    {
        wxNativePixelData data(picture_);
        if (!data) return;
        wxNativePixelData::Iterator row(data);
        for (int j = 0; j < height; ++j) {
            wxNativePixelData::Iterator p = row;
            const uint8_t* src = indices + size_t(j) * width;
            for (int i = 0; i < width; ++i, ++p) {
                const uint8_t* c = rgb + 3 * src[i];
                p.Red() = c[0];
                p.Green() = c[1];
                p.Blue() = c[2];
            }
            row.OffsetY(data, 1);
        }
    }
    if (canvas_->GetRect() != where) canvas_->SetSize(where);
    canvas_->Refresh(false);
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
    auto* button = new wxButton(frame_, wxID_ANY, wxEmptyString, wxPoint(x, y), wxSize(width, height),
                                wxBU_LEFT | wxBU_EXACTFIT);
    // A point smaller than the desktop's font, so that two-line captions fit the short buttons.
    wxFont font = button->GetFont();
    font.SetPointSize(std::max(6, font.GetPointSize() - 1));
    button->SetFont(font);
    trimButtonPadding(button);
    // The game keys must never click a button, and focus must stay on the canvas.
    button->SetCanFocus(false);
    buttons_.push_back({button, caption, multiLine, font.GetPointSize()});
    const int handle = int(buttons_.size());
    applyButtonText(buttons_.back());
    button->Bind(wxEVT_BUTTON, [this, handle](wxCommandEvent&) {
        if (events_) events_->onButtonClicked(handle);
        focusCanvas();
    });
    return handle;
}

void WxWindowSystem::applyButtonText(const ButtonInfo& info)
{
    wxButton* b = info.button;
    wxString label = fromLatin1(info.caption);
    wxFont font = b->GetFont();
    font.SetPointSize(info.basePointSize);
    b->SetFont(font);
    const int room = b->GetSize().x - buttonPadding(b);
    if (info.multiLine || label.Contains("\n")) {
        // A multi-line button breaks its caption at spaces to fit, as a native one would.
        label = wrapToWidth(b, label, room);
    } else {
        // A single line that does not fit (a long web address) gets a smaller font rather than
        // losing its end.
        while (font.GetPointSize() > 6 && b->GetTextExtent(label).x > room) {
            font.SetPointSize(font.GetPointSize() - 1);
            b->SetFont(font);
        }
    }
    b->SetLabelText(label);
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
        buttonPadding_ = std::max(0, sample->GetBestSize().x - sample->GetTextExtent(probe).x);
        sample->Destroy();
    }
    return buttonPadding_;
}

wxString WxWindowSystem::wrapToWidth(wxWindow* w, const wxString& text, int width)
{
    wxString out;
    const wxArrayString lines = wxSplit(text, '\n', '\0');
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) out += '\n';
        wxString line;
        for (const wxString& word : wxSplit(lines[i], ' ', '\0')) {
            const wxString candidate = line.empty() ? word : line + ' ' + word;
            if (!line.empty() && w->GetTextExtent(candidate).x > width) {
                out += line + '\n';
                line = word;
            } else {
                line = candidate;
            }
        }
        out += line;
    }
    return out;
}

void WxWindowSystem::setButtonText(int handle, const std::string& text)
{
    if (handle < 1 || handle > int(buttons_.size())) return;
    buttons_[handle - 1].caption = text;
    applyButtonText(buttons_[handle - 1]);
}

void WxWindowSystem::moveButton(int handle, int x, int y, int width, int height)
{
    if (handle < 1 || handle > int(buttons_.size())) return;
    wxButton* b = buttons_[handle - 1].button;
    b->SetSize(x, y, width, height);
    b->Refresh();
}

void WxWindowSystem::focusCanvas()
{
    if (canvas_) canvas_->SetFocus();
}

void WxWindowSystem::setFullScreen(bool on)
{
    if (!frame_ || on == fullScreen_) return;
    fullScreen_ = on;
    const wxSize client(clientWidth_, clientHeight_);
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

void WxWindowSystem::desktopSize(int& width, int& height) const { wxDisplaySize(&width, &height); }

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
    if (!frame) return Event_Skip;
    auto& keyEvent = static_cast<wxKeyEvent&>(event);
    const int key = WxKeySource::gameKey(keyEvent.GetKeyCode());
    auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
    const bool inMainFrame = window && wxGetTopLevelParent(window) == frame;

    if (type == wxEVT_KEY_UP) {
        if (key) keys_.keyUp(key);  // wherever it arrives, a released key is no longer held
        return key && inMainFrame ? Event_Processed : Event_Skip;
    }
    if (!inMainFrame) return Event_Skip;  // dialogs get their keys untouched
    if (type == wxEVT_CHAR_HOOK && keyEvent.GetKeyCode() == WXK_F11 && !keyEvent.HasAnyModifiers()) {
        if (WindowEvents* ev = windows_.events()) ev->onMaximizeRequest();
        return Event_Processed;
    }
    if (!key) return Event_Skip;
    // Ctrl+M, Alt+M and the like are not the mute key.
    if (key == Key::M && keyEvent.HasAnyModifiers()) return Event_Skip;
    if (type == wxEVT_CHAR_HOOK) keys_.keyDown(key);
    return Event_Processed;
}

}  // namespace wxbackend
