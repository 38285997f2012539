// The main frame on wxWidgets: the window, its menu bar, full screen and display modes, and the
// frame's events that go back to the program's window object. The canvas, the button column and
// the keys have files of their own.
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/iconbndl.h>
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/menu.h>
#include <wx/wx.h>

#include <algorithm>
#include <cmath>

#include "platform/PassTimes.h"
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

    // Created resizable: full screen only works on such a frame, and a window manager offers the
    // maximize box (the full-screen wish) only on a window it may resize. The windowed size is
    // held by the minimum client size and by setting it again when it is dragged larger.
    frame_ = new wxFrame(nullptr, wxID_ANY, fromLatin1(title), wxDefaultPosition, wxDefaultSize,
                         wxDEFAULT_FRAME_STYLE);
    watchCloseWhileModal(frame_);
    frame_->SetBackgroundColour(*wxBLACK);
    // The paint handler below paints all of the frame: no erasing first, which made a paint
    // context of its own at every frame.
    frame_->SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The frame paints itself also while it is being destroyed, when frame_ is already gone.
    frame_->Bind(wxEVT_PAINT, [this, frame = frame_](wxPaintEvent&) {
        // Each repaint of the picture reaches the frame first, with only the picture's area to
        // paint, which the canvas then covers whole. A paint context asks the theme for the
        // frame's font: with the erasing above it was some 15 % of the program's time in play.
        if (canvas_ && canvas_->GetRect().Contains(frame->GetUpdateRegion().GetBox())) return;
        wxPaintDC dc(frame);
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        paintButtonBackdrop(dc);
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

    canvas_ = createCanvas(frame_, *this);

    const int ds = deviceScale();
    const wxSize client(clientWidth / ds, clientHeight / ds);
    frame_->SetClientSize(client);
    frame_->SetMinClientSize(client);
    bindFrameEvents();
    frame_->Show();
    warmMenuArt();
    canvas_->SetFocus();
    return true;
}

void WxWindowSystem::bindFrameEvents()
{
    // A screen taken away or made smaller: the window comes back into the work area.
    frame_->Bind(wxEVT_DISPLAY_CHANGED, [this](wxDisplayChangedEvent& e) {
        e.Skip();
        keepInView();
    });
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
    frame_->Bind(wxEVT_MAXIMIZE, [this](wxMaximizeEvent&) { maximized(); });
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
        // A maximized state that came without its event (or came back with the windowed frame)
        // is handled as the event would be.
        if (!fullScreen_ && frame_->IsMaximized() && !frame_->IsFullScreen()) maximized();
        // Under a window manager the full-screen size arrives late; lay out when it does. A
        // window dragged larger gets its size back the same way.
        if (!fullScreen_ && settleTries_ == 0 && !undoingMaximize_ && !frame_->IsFullScreen() &&
            frame_->GetClientSize() != windowedClient())
            settleTries_ = kSettleTries;
        if (settleTries_ > 0 && !fullScreen_) frame_->CallAfter([this] { settleWindowedSize(); });
        if (events_) events_->onPaint();
    });
    // The black surround in full screen reports the pointer too, in client coordinates.
    frame_->Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
        const int ds = deviceScale();
        if (events_) events_->onMouseMove(e.GetX() * ds, e.GetY() * ds, mouseKeyFlags(e));
    });
    frame_->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) { if (events_) events_->onMouseButton(1, true); });
    frame_->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) { if (events_) events_->onMouseButton(1, false); });
    frame_->Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent&) { if (events_) events_->onMouseButton(2, true); });
    frame_->Bind(wxEVT_RIGHT_UP, [this](wxMouseEvent&) { if (events_) events_->onMouseButton(2, false); });
}

void WxWindowSystem::maximized()
{
    // The maximize box is the full-screen wish; the window itself never stays maximized. A window
    // manager may report full screen as maximized too, and one may give the maximized state it
    // kept back with the windowed frame: neither is a request.
    if (undoingMaximize_ || fullScreen_ || !frame_) return;
    undoingMaximize_ = true;
    if (!backFromFullScreen_ && events_) events_->onMaximizeRequest();
    frame_->CallAfter([this] {
        if (frame_ && frame_->IsMaximized()) frame_->Maximize(false);
        undoingMaximize_ = false;
    });
}

wxSize WxWindowSystem::windowedClient() const
{
    const int ds = deviceScale();
    return {clientWidth_ / ds, clientHeight_ / ds};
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
    passTimes::mark("events:dispatch");
    // Without these two, CallAfter never runs and Close/Destroy never finish.
    if (wxTheApp) wxTheApp->ProcessPendingEvents();
    passTimes::mark("events:pending");
    loop_->ProcessIdle();
    passTimes::mark("events:idle");
}

int WxWindowSystem::deviceScale() const
{
    const double factor = frame_ ? frame_->GetContentScaleFactor() : wxDisplay(0u).GetScaleFactor();
    return std::max(1, int(std::lround(factor)));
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
    applyWindowedClient();
    keepInView();
}

void WxWindowSystem::applyWindowedClient()
{
    const wxSize client = windowedClient();
    // The old limit would refuse a smaller size: clear it first.
    frame_->SetMinClientSize(wxDefaultSize);
    frame_->SetClientSize(client);
    frame_->SetMinClientSize(client);
}

void WxWindowSystem::settleWindowedSize()
{
    if (!frame_ || fullScreen_ || settleTries_ <= 0 || frame_->IsFullScreen()) return;
    if (frame_->IsMaximized()) {
        frame_->Maximize(false);  // its size is set once the window manager has let it go
        return;
    }
    if (frame_->GetClientSize() == windowedClient()) {
        settleTries_ = 0;
        backFromFullScreen_ = false;
        return;
    }
    // A window manager that will not give the size does not make this loop.
    if (--settleTries_ == 0) backFromFullScreen_ = false;
    applyWindowedClient();
}

void WxWindowSystem::keepInView()
{
    if (!frame_ || fullScreen_ || !frame_->IsShown()) return;
    const int index = wxDisplay::GetFromWindow(frame_);
    const wxRect area = wxDisplay(unsigned(index < 0 ? 0 : index)).GetClientArea();
    const wxRect r = frame_->GetRect();
    // Right and bottom edges first, so that a window larger than the area keeps its top left.
    int x = std::min(r.x, area.GetRight() + 1 - r.width), y = std::min(r.y, area.GetBottom() + 1 - r.height);
    x = std::max(x, area.x);
    y = std::max(y, area.y);
    if (x != r.x || y != r.y) frame_->Move(x, y);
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
        settleTries_ = 0;
        backFromFullScreen_ = false;
        frame_->SetMinClientSize(wxDefaultSize);
        // The menu bar stays, so that the game can be left and configured from full screen.
        frame_->ShowFullScreen(true, wxFULLSCREEN_NOBORDER | wxFULLSCREEN_NOCAPTION);
    } else {
        frame_->ShowFullScreen(false);
        // A maximized state from before full screen must not come back with the window.
        if (frame_->IsMaximized()) frame_->Maximize(false);
        frame_->SetMinClientSize(client);
        frame_->SetClientSize(client);
        settleTries_ = kSettleTries;
        backFromFullScreen_ = true;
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

}  // namespace wxbackend
