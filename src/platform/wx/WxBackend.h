// Internal declarations shared by the wx backend's source files (includes wx; not for the core).
#pragma once
#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/dc.h>
#include <wx/eventfilter.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/string.h>

#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/DialogHost.h"
#include "platform/KeyGuard.h"
#include "platform/KeyLatch.h"
#include "platform/KeySource.h"
#include "platform/WindowSystem.h"
#include "platform/wx/PictureSurface.h"

namespace wxbackend {

// The canvas's window name, by which dialogs find the picture to open centred over.
inline constexpr const char* kPictureWindowName = "picture";

// Texts of the program are Latin-1 bytes; wx works in Unicode.
wxString fromLatin1(const std::string& bytes);
// Characters outside Latin-1 become '?'.
std::string toLatin1(const wxString& text);
// Menu and button labels treat '&' as a mnemonic marker; ours are plain text.
wxString plainLabel(const std::string& bytes);

// Set while one of our modal dialogs (or message boxes) runs, so that the main window can tell a
// deactivation in favour of our own dialog from one in favour of another program.
extern int modalDepth;

class WxWindowSystem;

// Key state fed by the main frame's key events. Auto-repeat reports are unreliable, so held keys
// are tracked from down/up pairs; a press is latched until the next query.
class WxKeySource : public KeySource {
public:
    explicit WxKeySource(WxWindowSystem& windows) : windows_(windows) {}
    bool keyState(int key) override;
    bool windowInFront() override;

    // Our key code for a wx key code, or 0 for keys the game does not read.
    static int gameKey(int wxKeyCode);
    void keyDown(int key) { state_.press(key); }
    void keyUp(int key) { state_.release(key); }
    void releaseAll() { state_.releaseAll(); }

    // Every key held in any of our windows, or pressed or released there a moment ago (wx key
    // codes): what an opening dialog must not take for an answer. Forgotten when the program
    // loses the keyboard to another one.
    void rawDown(int wxKeyCode);
    void rawUp(int wxKeyCode);
    void forgetRaw() { raw_.clear(); }

    // Guards the keys of `dialog` (a top-level window) from now until closeGuard; no press counts
    // in its first `quietMs`. The guard lives as long as that.
    KeyGuard* openGuard(wxWindow* dialog, uint32_t quietMs);
    void closeGuard(wxWindow* dialog);
    // The guard of the dialog `window` belongs to, or null.
    KeyGuard* guardOf(wxWindow* window);
    // A key-up: the key is no longer held for any open dialog.
    void releaseInGuards(int wxKeyCode);

private:
    WxWindowSystem& windows_;
    KeyLatch state_;
    struct RawKey {
        bool down;
        uint32_t at;  // its last event
    };
    std::map<int, RawKey> raw_;
    struct Guarded {
        wxWindow* dialog;
        KeyGuard guard;
    };
    std::list<Guarded> guards_;  // a dialog keeps a pointer to its guard
};

// Milliseconds of the monotonic clock, for the key guard.
uint32_t monotonicMs();

// App-wide filter: the game keys of the main frame go to the key state and never reach a widget.
class GameKeyFilter : public wxEventFilter {
public:
    GameKeyFilter(WxWindowSystem& windows, WxKeySource& keys) : windows_(windows), keys_(keys) {}
    int FilterEvent(wxEvent& event) override;

private:
    WxWindowSystem& windows_;
    WxKeySource& keys_;
};

// The child window that paints the picture of `owner` (WxCanvas.cpp).
wxWindow* createCanvas(wxWindow* parent, WxWindowSystem& owner);
// The frame's close box ends the program also while one of our dialogs is modal.
void watchCloseWhileModal(wxFrame* frame);
void keepCloseWatch();
// Loads what the toolkit needs at a menu's first opening (WxMenuWarmup.cpp).
void warmMenuArt();
// Windows MK_ flags of a mouse event.
unsigned mouseKeyFlags(const wxMouseEvent& e);

// The button column's fonts, measured and set on the buttons themselves.
class WxButtonText : public ButtonText {
public:
    explicit WxButtonText(WxWindowSystem& windows) : windows_(windows) {}
    int width(const std::string& line, double pointSize) const override;
    int lineHeight(double pointSize) const override;
    double startSize() const override;
    bool room(int handle, int& width, int& height) const override;
    void show(int handle, const std::string& label, double pointSize) override;

private:
    void useSize(double pointSize) const;

    WxWindowSystem& windows_;
    // The button measured with and the size its font has: a font is set only when it changes.
    mutable wxButton* sizedButton_ = nullptr;
    mutable double size_ = 0;
};

class WxWindowSystem : public WindowSystem {
public:
    WxWindowSystem();
    ~WxWindowSystem() override;

    bool createWindow(const std::string& title, int clientWidth, int clientHeight, const MenuTemplate& menu,
                      WindowEvents* events) override;
    bool hasWindow() const override { return frame_ != nullptr; }
    void pumpEvents() override;
    void showFrame(const uint8_t* indices, int width, int height, const uint8_t* rgb,
                   const FramePlacement& where) override;
    void clientSize(int& width, int& height) const override;
    void resizeClient(int width, int height) override;
    void setZoom(int zoom) override;
    int menuCount() const override { return int(menuTexts_.size()); }
    int submenuCount(int top) const override;
    std::string menuText(int top, int sub) const override;
    void setMenuText(int top, int sub, const std::string& text) override;
    void setMenuCheck(uint16_t command, bool checked) override;
    void redrawMenu() override;
    int createButton(const std::string& caption, int x, int y, int width, int height, bool multiLine) override;
    void setButtonText(int handle, const std::string& text) override;
    void moveButton(int handle, int x, int y, int width, int height) override;
    ButtonText* buttonText() override;
    void setFullScreen(bool on) override;
    void desktopSize(int& width, int& height) const override;
    void workArea(int& width, int& height) const override;
    void windowChrome(int& width, int& height) const override;
    bool isForeground() const override;
    void destroyWindow() override;
    std::vector<DisplayMode> displayModes() const override;
    bool changeDisplayMode(const DisplayMode& mode, unsigned fields) override;
    void restoreDisplayMode() override;
    void setIcons(const std::vector<std::span<const uint8_t>>& pngFiles) override;

    wxFrame* frame() const { return frame_; }
    WindowEvents* events() const { return events_; }
    void setKeySource(WxKeySource* keys) { keys_ = keys; }
    WxKeySource* keySource() const { return keys_; }
    // The canvas paints the picture's surface (or, without one, the fallback bitmap).
    const PictureSurface& surface() const { return surface_; }
    const wxBitmap& picture() const { return picture_; }
    // Device pixels per toolkit unit (the desktop scale factor), at least 1.
    int deviceScale() const;
    // The scale the picture is drawn at (the windowed zoom, or full screen's whole scale).
    int zoom() const { return zoom_; }
    void focusCanvas();
    void setEventLoop(wxGUIEventLoop* loop) { loop_ = loop; }

private:
    void bindFrameEvents();
    void frameGone();
    // Moves the window (not in full screen) into its display's work area.
    void keepInView();
    // The windowed client size, its limits set around it.
    void applyWindowedClient();
    // After full screen the window manager reports the windowed frame late, and a size set
    // before that was measured on the full-screen frame: it is set again on the real one.
    void settleWindowedSize();
    // The window was maximized (the maximize box, or a state a window manager gave back): the
    // full-screen wish, and the maximized state undone.
    void maximized();
    // The windowed client size in toolkit units.
    wxSize windowedClient() const;

    wxGUIEventLoop* loop_ = nullptr;
    wxFrame* frame_ = nullptr;
    wxWindow* canvas_ = nullptr;
    WindowEvents* events_ = nullptr;
    WxKeySource* keys_ = nullptr;
    PictureSurface surface_;
    wxBitmap picture_;  // only where the drawing library's functions cannot be found
    std::vector<uint32_t> fallbackPixels_;
    // The indices, colours and placement last shown: only what changed is converted and painted.
    std::vector<uint8_t> shownIndices_;
    std::vector<uint8_t> shownColours_;
    std::vector<uint32_t> colourWords_;
    FramePlacement shownWhere_;
    int clientWidth_ = 0, clientHeight_ = 0;  // windowed, device pixels
    int zoom_ = 1;
    bool fullScreen_ = false;
    bool undoingMaximize_ = false;
    static constexpr int kSettleTries = 8;
    int settleTries_ = 0;  // left for settleWindowedSize after leaving full screen or a drag
    bool backFromFullScreen_ = false;  // full screen was left and the windowed size not yet back
    struct MenuTexts {
        std::string text;
        std::vector<std::string> items;
        std::vector<int> ids;
        bool hasSubmenu = false;
    };
    std::vector<MenuTexts> menuTexts_;
    static constexpr int kFirstMenuId = 100;
    std::vector<uint16_t> menuCommands_;  // command id of wx menu id kFirstMenuId + index
    friend class WxButtonText;
    struct ButtonInfo {
        wxButton* button;
        int basePointSize;
    };
    // The face colour behind the buttons, painted by the frame.
    void paintButtonBackdrop(wxDC& dc) const;
    int buttonPadding(wxButton* like);
    std::vector<ButtonInfo> buttons_;  // handle = index + 1
    int buttonPadding_ = -1;           // horizontal room a button's frame takes, measured once
    WxButtonText buttonText_{*this};
};

class WxDialogHost : public DialogHost {
public:
    explicit WxDialogHost(WxWindowSystem& windows) : windows_(windows) {}
    int runModal(const DialogTemplate& dialogTemplate, DialogProc& procedure) override;
    int messageBox(const std::string& text, const std::string& caption, Buttons buttons) override;
    void finishAbandonedWork() override;

private:
    // A message box belongs to the dialog that asks it, so it opens over that dialog.
    wxWindow* owner() const;
    // Focus goes back to the game only when no dialog of ours is left open.
    void leaveModal();

    WxWindowSystem& windows_;
    std::vector<wxWindow*> openDialogs_;
};

}  // namespace wxbackend
