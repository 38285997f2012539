// The keys: the game's key state fed from the main frame's key events, the filter that keeps game
// keys from the widgets, and the guards of open dialogs.
#include <wx/utils.h>
#include <wx/wx.h>

#include <chrono>

#include "platform/wx/WxBackend.h"

namespace wxbackend {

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
    case WXK_ESCAPE: return Key::Escape;  // ends watching a recorded game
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
    case Key::Escape: return WXK_ESCAPE;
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
            const bool accepted = guard->up(code, monotonicMs());
            keys_.releaseInGuards(code);
            return accepted ? Event_Skip : Event_Processed;
        }
        keys_.releaseInGuards(code);
        return key && key != Key::Escape && inMainFrame ? Event_Processed : Event_Skip;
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
    // Escape is seen but passed on: an open menu of the window closes on it.
    return key == Key::Escape ? Event_Skip : Event_Processed;
}

void WxKeySource::rawDown(int wxKeyCode) { raw_[wxKeyCode] = {true, monotonicMs()}; }

void WxKeySource::rawUp(int wxKeyCode) { raw_[wxKeyCode] = {false, monotonicMs()}; }

KeyGuard* WxKeySource::openGuard(wxWindow* dialog, uint32_t quietMs)
{
    const uint32_t now = monotonicMs();
    std::map<int, uint32_t> seen;
    for (const auto& [code, key] : raw_)
        if (key.down || now - key.at < KeyGuard::kRestMs) seen[code] = key.at;
    guards_.push_back({dialog, KeyGuard(now, seen, quietMs)});
    return &guards_.back().guard;
}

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
    const uint32_t now = monotonicMs();
    for (Guarded& g : guards_) g.guard.up(wxKeyCode, now);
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
