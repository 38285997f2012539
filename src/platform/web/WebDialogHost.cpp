// The dialog loop: the page queues the dialog's commands, the loop hands them to the procedure
// and ticks it every DialogProc::TickMs until it ends.
#include "platform/web/WebDialogHost.h"

#include <emscripten.h>

#include <cstdlib>

#include "platform/QuitRequest.h"

// Texts cross as Latin-1 bytes with their length. Dialogs are numbered by the page; they stack.
// clang-format off
EM_JS(int, kr_dialog_open, (const char* title, int titleLength, int width, int height, int systemMenu), {
    return KR.dialogs.create(KR.latin1(title, titleLength), width, height, systemMenu !== 0);
});
EM_JS(void, kr_dialog_control, (int dialog, int id, int kind, int x, int y, int width, int height, unsigned style,
                                const char* text, int length), {
    KR.dialogs.control(dialog, id, kind, x, y, width, height, style, KR.latin1(text, length));
});
EM_JS(void, kr_dialog_show, (int dialog), { KR.dialogs.show(dialog); });
EM_JS(void, kr_dialog_close, (int dialog), { KR.dialogs.close(dialog); });
// Gives the next queued command, or 0 when there is none, so 0 cannot serve as a command id.
EM_JS(int, kr_dialog_take, (int dialog), { return KR.dialogs.take(dialog); });
EM_JS(void, kr_dialog_busy, (int dialog, int busy), { KR.dialogs.busy(dialog, busy !== 0); });
EM_JS(void, kr_dialog_set_title, (int dialog, const char* text, int length), {
    KR.dialogs.setTitle(dialog, KR.latin1(text, length));
});
EM_JS(void, kr_dialog_set_text, (int dialog, int id, const char* text, int length), {
    KR.dialogs.setText(dialog, id, KR.latin1(text, length));
});
// A malloc'd copy of the control's text as Latin-1 bytes (at most maxChars), its length in *length.
EM_JS(char*, kr_dialog_get_text, (int dialog, int id, int maxChars, int* length), {
    const bytes = KR.toLatin1Bytes(KR.dialogs.getText(dialog, id)).slice(0, Math.max(0, maxChars));
    HEAP32[length >> 2] = bytes.length;
    const p = _malloc(bytes.length + 1);
    HEAPU8.set(bytes, p);
    return p;
});
EM_JS(void, kr_dialog_focus, (int dialog, int id), { KR.dialogs.focus(dialog, id); });
EM_JS(int, kr_message_box, (const char* text, int textLength, const char* caption, int captionLength, int buttons), {
    return KR.dialogs.message(KR.latin1(text, textLength), KR.latin1(caption, captionLength), buttons);
});
// clang-format on

namespace {

// The page's dialog as a DialogProc sees it. Texts and focus go straight to the page under
// handle_, while end only notes the result here for runModal to find.
class PageDialog : public DialogContext {
public:
    explicit PageDialog(int handle) : handle_(handle) {}

    void setTitle(const std::string& text) override { kr_dialog_set_title(handle_, text.data(), int(text.size())); }
    void setText(int controlId, const std::string& text) override
    {
        kr_dialog_set_text(handle_, controlId, text.data(), int(text.size()));
    }
    std::string getText(int controlId, int maxChars) override
    {
        int length = 0;
        char* bytes = kr_dialog_get_text(handle_, controlId, maxChars, &length);
        // The length is passed separately, so a zero byte in the text does not cut it short. The
        // bytes were allocated on the page's side with _malloc and are freed here once copied.
        std::string text(bytes, size_t(length));
        std::free(bytes);
        return text;
    }
    void setFocus(int controlId) override { kr_dialog_focus(handle_, controlId); }
    void end(int result) override
    {
        // Nothing is closed yet: the procedure can go on using the dialog until its call returns,
        // and runModal closes it afterwards.
        ended_ = true;
        result_ = result;
    }
    // The work waits for the browser (an exchange) in this same thread; meanwhile the dialog's
    // controls are disabled, and what was clicked or typed in the meantime is dropped.
    void runInBackground(BackgroundWork work, BackgroundDone done) override
    {
        // The flag handed to the work stays false throughout, so the work is not asked to stop
        // early.
        const std::atomic<bool> never{false};
        kr_dialog_busy(handle_, 1);
        work(never);
        kr_dialog_busy(handle_, 0);
        while (kr_dialog_take(handle_) != 0) {
        }
        // This runs before runInBackground returns, and it may end the dialog.
        done(*this);
    }

    bool ended() const { return ended_; }
    int result() const { return result_; }
    int handle() const { return handle_; }

private:
    int handle_;
    bool ended_ = false;
    int result_ = 0;
};

// These numbers are the kind argument of the page's control call, so a change here needs the same
// change in the page script. A value outside the enum is shown as static text.
int kindNumber(DialogControl::Kind kind)
{
    switch (kind) {
    case DialogControl::Kind::Button: return 0;
    case DialogControl::Kind::DefaultButton: return 1;
    case DialogControl::Kind::Edit: return 2;
    case DialogControl::Kind::GroupBox: return 3;
    case DialogControl::Kind::Static: return 4;
    }
    return 4;
}

}  // namespace

int WebDialogHost::runModal(const DialogTemplate& t, DialogProc& procedure)
{
    PageDialog dialog(kr_dialog_open(t.title.data(), int(t.title.size()), t.width, t.height, t.systemMenu ? 1 : 0));
    for (const DialogControl& c : t.controls)
        kr_dialog_control(dialog.handle(), c.id, kindNumber(c.kind), c.x, c.y, c.width, c.height, c.style,
                          c.text.data(), int(c.text.size()));
    // The controls exist by now, so onInit can fill them, and the dialog is shown only afterwards,
    // with its first texts in place.
    procedure.onInit(dialog);
    kr_dialog_show(dialog.handle());
    while (!dialog.ended()) {
        if (globalQuit::requested()) {
            // A quit request closes the dialog as Cancel without the procedure being told. Nested
            // dialogs each see the request in their own loop and unwind one after the other.
            dialog.end(DialogId::Cancel);
            break;
        }
        // ended is tested before each command, so one click that ends the dialog keeps the
        // commands queued behind it from reaching the procedure.
        for (int id = kr_dialog_take(dialog.handle()); id != 0 && !dialog.ended(); id = kr_dialog_take(dialog.handle()))
            procedure.onCommand(dialog, id);
        // A dialog ended by a command gets no further tick.
        if (dialog.ended()) break;
        procedure.onTick(dialog);
        // Sleeping hands the thread to the browser. Without it the page could not handle a click,
        // and no command would ever arrive.
        emscripten_sleep(DialogProc::TickMs);
    }
    kr_dialog_close(dialog.handle());
    return dialog.result();
}

int WebDialogHost::messageBox(const std::string& text, const std::string& caption, Buttons buttons)
{
    const int kind = buttons == Buttons::Ok ? 0 : buttons == Buttons::OkCancel ? 1 : 2;
    // The box shares the dialogs' handles and command queue, so kr_dialog_take and kr_dialog_close
    // work on it too.
    const int handle = kr_message_box(text.data(), int(text.size()), caption.data(), int(caption.size()), kind);
    for (;;) {
        const int answer = kr_dialog_take(handle);
        if (answer != 0) {
            kr_dialog_close(handle);
            // The page's number is returned as it is, so the page has to answer with the ids
            // callers compare against.
            return answer;
        }
        if (globalQuit::requested()) {
            kr_dialog_close(handle);
            // A yes/no box offers no Cancel, so a quit request counts as No there; the other two
            // kinds report Cancel, even the one with only an OK button.
            return buttons == Buttons::YesNo ? DialogId::No : DialogId::Cancel;
        }
        emscripten_sleep(DialogProc::TickMs);
    }
}
