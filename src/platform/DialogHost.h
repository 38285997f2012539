// Modal dialogs from templates and message boxes. Dialog procedures stay plain C++ and are driven
// by the host; texts are Latin-1 byte strings.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Windows-compatible answer and command ids.
namespace DialogId {
constexpr int Ok = 1;
constexpr int Cancel = 2;  // also what Escape and the close box send
constexpr int Yes = 6;
constexpr int No = 7;
}  // namespace DialogId

struct DialogControl {
    enum class Kind { Button, DefaultButton, Edit, GroupBox, Static };
    enum Style : unsigned {
        MultiLine = 1,
        ReadOnly = 2,
        VScroll = 4,
        Password = 8,
        AutoHScroll = 16,
        Border = 32,
        TabStop = 64,
    };
    int id = 0;
    Kind kind = Kind::Static;
    int x = 0, y = 0, width = 0, height = 0;  // dialog units
    unsigned style = 0;
    std::string text;
};

struct DialogTemplate {
    int id = 0;
    std::string title;
    int width = 0, height = 0;  // dialog units
    bool systemMenu = false;
    std::string fontName = "MS Sans Serif";
    int fontSize = 8;
    std::vector<DialogControl> controls;
};

// The live dialog, as the procedure sees it.
class DialogContext {
public:
    virtual ~DialogContext() = default;
    virtual void setTitle(const std::string& text) = 0;
    virtual void setText(int controlId, const std::string& text) = 0;
    virtual std::string getText(int controlId, int maxChars) = 0;
    virtual void setFocus(int controlId) = 0;
    virtual void end(int result) = 0;

    // Work that takes long (a network exchange) without freezing the program: `work` runs on a
    // worker thread while the dialog stays open and painted and the owner's window repaints;
    // `done` runs afterwards on the dialog's own thread. Meanwhile the dialog takes no typing and
    // no command but Cancel (its button, Escape, the close box), the other buttons look disabled,
    // and input made during the work is dropped, also what is still queued when it ends. Should
    // the dialog end first (Cancel, the program told to quit), it ends at once: `cancel` is set,
    // `done` never runs, and `work` finishes on its own, so it must own what it uses or use only
    // what outlives the host's finishAbandonedWork. This default runs both at once, for hosts
    // without threads.
    using BackgroundWork = std::function<void(const std::atomic<bool>& cancel)>;
    using BackgroundDone = std::function<void(DialogContext& dialog)>;
    virtual void runInBackground(BackgroundWork work, BackgroundDone done)
    {
        const std::atomic<bool> never{false};
        work(never);
        done(*this);
    }
};

class DialogProc {
public:
    virtual ~DialogProc() = default;
    virtual void onInit(DialogContext& dialog) = 0;
    // Button clicks (their control id), Return (the default button), Escape and the close box (Cancel).
    virtual void onCommand(DialogContext& dialog, int id) = 0;
    // The dialog window was moved; the owner's picture should be repainted.
    virtual void onMoved(DialogContext& dialog) {}
    // Called every TickMs or so while the dialog is open (the game's main loop does not run
    // meanwhile): the place to look at input that does not arrive as the dialog's own events.
    virtual void onTick(DialogContext& dialog) {}
    static constexpr int TickMs = 20;
    // Milliseconds from showing the dialog before a click or key press answers it, for a dialog
    // that must be read first; 0 leaves only the host's short guard against keys meant for the game.
    virtual uint32_t readingMs() const { return 0; }
    // A fresh press (never an auto-repeat) of a letter key without Ctrl or Alt, as its upper-case
    // ASCII code, offered before it types anywhere. True when the dialog took it as an answer.
    virtual bool onLetter(DialogContext& dialog, int letter) { return false; }
};

class DialogHost {
public:
    enum class Buttons { Ok, OkCancel, YesNo };
    virtual ~DialogHost() = default;
    // Runs the dialog modally over the main window; returns the value passed to end().
    virtual int runModal(const DialogTemplate& dialogTemplate, DialogProc& procedure) = 0;
    // Returns DialogId::Ok, Cancel, Yes or No.
    virtual int messageBox(const std::string& text, const std::string& caption, Buttons buttons) = 0;
    // Waits for background work of dialogs that were cancelled (before what it uses goes away).
    virtual void finishAbandonedWork() {}
};
