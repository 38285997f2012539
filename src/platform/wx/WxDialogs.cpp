// Modal dialogs built from dialog templates, and the program's own message box (the native one
// runs a loop of its own that cannot be ended from code).
#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <wx/button.h>
#include <wx/display.h>
#include <wx/evtloop.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/wx.h>

#include "platform/DialogScale.h"
#include "platform/QuitRequest.h"
#include <algorithm>

#include "platform/wx/WxBackend.h"

namespace wxbackend {

namespace {

// Multi-line edits show "\n" breaks; the program's texts carry "\r\n".
wxString editText(const std::string& bytes)
{
    wxString s = fromLatin1(bytes);
    s.Replace("\r\n", "\n");
    s.Replace("\r", "\n");
    return s;
}

// Where a dialog of `size` opens: centred over the owner's picture (or over the dialog that asks),
// kept inside the work area of the owner's screen.
wxPoint centredOver(wxWindow* owner, wxSize size)
{
    if (!owner) return wxDefaultPosition;
    wxWindow* picture = owner->FindWindow(kPictureWindowName);
    if (picture && !picture->IsShown()) picture = nullptr;
    wxWindow* over = picture ? picture : owner;
    const wxPoint origin = over->ClientToScreen(wxPoint(0, 0));
    const wxSize client = over->GetClientSize();
    const int index = wxDisplay::GetFromWindow(owner);
    const wxRect area = wxDisplay(unsigned(index < 0 ? 0 : index)).GetClientArea();
    int x = origin.x + (client.x - size.x) / 2, y = origin.y + (client.y - size.y) / 2;
    x = std::max(area.x, std::min(x, area.GetRight() + 1 - size.x));
    y = std::max(area.y, std::min(y, area.GetBottom() + 1 - size.y));
    return {x, y};
}

// The font of a dialog of `baseSize` (in units of the desktop's font) at the picture's zoom: as
// large as the zoom makes the button column's captions, as far as the owner's screen has room.
wxFont zoomedFont(wxFont font, wxWindow* owner, wxSize baseSize, int zoom, int deviceScale)
{
    const int index = owner ? wxDisplay::GetFromWindow(owner) : 0;
    const wxRect area = wxDisplay(unsigned(index < 0 ? 0 : index)).GetClientArea();
    const double f = dialogscale::factor(zoom, deviceScale, baseSize.x, baseSize.y, area.width, area.height);
    font.SetFractionalPointSize(dialogscale::pointSize(font.GetFractionalPointSize(), f));
    return font;
}

// The control a key press is meant for. The toolkit's idea of the focus lags behind where no
// window manager hands the dialog the keyboard; the event's own object does not.
wxWindow* keyTarget(wxKeyEvent& e)
{
    auto* target = dynamic_cast<wxWindow*>(e.GetEventObject());
    return target ? target : wxWindow::FindFocus();
}

// Workers of cancelled dialogs, finishing on their own.
std::mutex abandonedMutex;
std::vector<std::thread> abandonedWorkers;

void joinAbandonedWork()
{
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> hold(abandonedMutex);
        workers.swap(abandonedWorkers);
    }
    for (std::thread& t : workers) t.join();
}

class TemplateDialog : public wxDialog, public DialogContext {
public:
    TemplateDialog(wxWindow* owner, const DialogTemplate& t, DialogProc& proc, int zoom, int deviceScale)
        : wxDialog(owner, wxID_ANY, fromLatin1(t.title), wxDefaultPosition, wxDefaultSize,
                   wxCAPTION | (t.systemMenu ? wxSYSTEM_MENU | wxCLOSE_BOX : 0)),
          proc_(proc)
    {
        // The template's point size on the desktop's own sans face, grown with the zoom; dialog
        // units follow this font, so the whole dialog grows with it.
        wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
        if (t.fontSize > 0) font.SetPointSize(t.fontSize);
        SetFont(font);
        SetFont(zoomedFont(font, owner, ConvertDialogToPixels(wxSize(t.width, t.height)), zoom, deviceScale));
        for (const DialogControl& c : t.controls) addControl(c);
        SetClientSize(ConvertDialogToPixels(wxSize(t.width, t.height)));
        owner_ = owner;

        Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
            // A click before the dialog could be read is no answer to it; while work runs only
            // Cancel is.
            if (busy_ ? e.GetId() == DialogId::Cancel : monotonicMs() - shownAt_ >= proc_.readingMs())
                proc_.onCommand(*this, e.GetId());
        });
        Bind(wxEVT_CHAR_HOOK, &TemplateDialog::onKey, this);
        Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
            proc_.onCommand(*this, DialogId::Cancel);
            if (e.CanVeto() && !ended_)
                e.Veto();
            else if (!ended_)
                end(DialogId::Cancel);
        });
        Bind(wxEVT_MOVE, [this](wxMoveEvent& e) {
            e.Skip();
            if (initialised_) proc_.onMoved(*this);
        });
        ticker_.SetOwner(this);
        Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            // The program is told to end: the dialog goes as Escape would send it, and work still
            // under way is cancelled.
            if (globalQuit::requested()) {
                end(DialogId::Cancel);
                return;
            }
            // Taken once: a tick that comes while the input is drained below must not finish again.
            if (busy_ && work_->done.exchange(false)) finishBackground();
            // With the other buttons disabled the toolkit may not hand the dialog its keys any
            // more; Escape is looked for here too.
            if (busy_ && IsActive() && wxGetKeyState(WXK_ESCAPE)) proc_.onCommand(*this, DialogId::Cancel);
            if (initialised_ && !ended_ && !busy_) proc_.onTick(*this);
        });
    }

    ~TemplateDialog() override { abandonBackground(); }

    int run()
    {
        proc_.onInit(*this);
        initialised_ = true;
        if (ended_) return result_;
        fitTexts();
        Move(centredOver(owner_, GetSize()));
        // Unless the procedure chose, the first control that can take the focus gets it, as a
        // dialog manager does; the toolkit would otherwise pick one of its own.
        if (!focusChosen_ && firstFocus_) firstFocus_->SetFocus();
        ticker_.Start(DialogProc::TickMs);
        shownAt_ = monotonicMs();
        const int result = ShowModal();
        ticker_.Stop();
        return result;
    }

    void setTitle(const std::string& text) override { SetTitle(fromLatin1(text)); }

    void setText(int id, const std::string& text) override
    {
        wxWindow* w = control(id);
        if (!w) return;
        if (auto* edit = dynamic_cast<wxTextCtrl*>(w)) {
            edit->ChangeValue(edit->IsMultiLine() ? editText(text) : fromLatin1(text));
        } else if (auto* label = dynamic_cast<wxStaticText*>(w)) {
            label->SetLabelText(editText(text));
            label->Wrap(label->GetSize().GetWidth());
        } else {
            w->SetLabel(plainLabel(text));
        }
    }

    std::string getText(int id, int maxChars) override
    {
        wxWindow* w = control(id);
        if (!w || maxChars <= 0) return {};
        wxString value;
        if (auto* edit = dynamic_cast<wxTextCtrl*>(w)) {
            value = edit->GetValue();
            if (edit->IsMultiLine()) value.Replace("\n", "\r\n");
        } else {
            value = wxControl::RemoveMnemonics(w->GetLabel());
        }
        std::string bytes = toLatin1(value);
        if (int(bytes.size()) > maxChars) bytes.resize(maxChars);
        return bytes;
    }

    void setFocus(int id) override
    {
        if (wxWindow* w = control(id)) {
            w->SetFocus();
            focusChosen_ = true;
        }
    }

    void runInBackground(BackgroundWork work, BackgroundDone done) override
    {
        if (busy_) return;  // one piece of work at a time
        // Cancelled work of an earlier dialog uses the same services: it ends first.
        joinAbandonedWork();
        busy_ = true;
        work_ = std::make_shared<WorkFlags>();
        done_ = std::move(done);
        setEditable(false);
        // After the click that started it has been handled: a button disabled inside its own
        // click keeps the toolkit's grab, and every key after it would be lost.
        CallAfter([this] {
            if (busy_) disableButtonsButCancel(true);
        });
        // The worker only flags its end; the dialog's ticker picks it up on this thread.
        worker_ = std::thread([flags = work_, work = std::move(work)] {
            work(flags->cancel);
            flags->done = true;
            wxWakeUpIdle();
        });
    }

    // The guard of this dialog's keys, when the host keeps one.
    void setGuard(KeyGuard* guard) { guard_ = guard; }

    void end(int result) override
    {
        if (ended_) return;
        abandonBackground();
        ended_ = true;
        result_ = result;
        if (IsModal()) EndModal(result);
    }

private:
    wxWindow* control(int id) { return id == 0 ? nullptr : FindWindow(id); }

    // A read-only text grows until it is shown whole, the dialog with it (the controls below move
    // down), as far as the screen allows; beyond that its scroll bar shows.
    void fitTexts()
    {
        const wxRect screen = wxDisplay(wxDisplay::GetFromWindow(this) == wxNOT_FOUND
                                            ? 0u
                                            : unsigned(wxDisplay::GetFromWindow(this)))
                                  .GetClientArea();
        for (wxWindow* child : GetChildren()) {
            auto* edit = dynamic_cast<wxTextCtrl*>(child);
            if (!edit || !edit->IsMultiLine() || edit->IsEditable()) continue;
            const int grow = std::min(neededHeight(edit) - edit->GetSize().y,
                                      screen.GetHeight() - GetSize().y - 2 * edit->GetCharHeight());
            if (grow <= 0) continue;
            const int bottom = edit->GetPosition().y + edit->GetSize().y;
            for (wxWindow* other : GetChildren())
                if (other != edit && other->GetPosition().y >= bottom)
                    other->Move(other->GetPosition().x, other->GetPosition().y + grow);
            edit->SetSize(edit->GetSize().x, edit->GetSize().y + grow);
            SetClientSize(GetClientSize().x, GetClientSize().y + grow);
        }
    }

    // The height the edit needs for its whole text, wrapped at spaces to its width.
    static int neededHeight(wxTextCtrl* edit)
    {
        // The text view's frame, inner margins and (where it may show) the scroll bar.
        const int scrollBar = edit->HasFlag(wxTE_NO_VSCROLL) ? 0 : wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, edit);
        const int width = edit->GetClientSize().x - scrollBar - 8;
        const int lineHeight = edit->GetCharHeight();
        int lines = 0;
        for (const wxString& paragraph : wxSplit(edit->GetValue(), '\n', '\0')) {
            int used = 0;
            ++lines;
            for (const wxString& word : wxSplit(paragraph, ' ', '\0')) {
                const int w = edit->GetTextExtent(used ? " " + word : word).x;
                if (used && used + w > width) {
                    ++lines;
                    used = edit->GetTextExtent(word).x;
                } else {
                    used += w;
                }
            }
        }
        // Half a line to spare, so that a rounding in the toolkit never cuts the last line.
        return (lines * 2 + 1) * lineHeight / 2 + (edit->GetSize().y - edit->GetClientSize().y) + 8;
    }

    void finishBackground()
    {
        worker_.join();
        // Keys and clicks made while the work ran, and still queued now, are delivered while the
        // dialog still swallows them: none of them may answer what the reply brings up.
        if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) loop->YieldFor(wxEVT_CATEGORY_USER_INPUT);
        busy_ = false;
        setEditable(true);
        disableButtonsButCancel(false);
        BackgroundDone done = std::move(done_);
        done_ = nullptr;
        if (done && !ended_) done(*this);
    }

    // Work still under way is told to stop and left to finish on its own, so the dialog ends at
    // once; its `done` never runs.
    void abandonBackground()
    {
        if (!worker_.joinable()) return;
        work_->cancel = true;
        {
            std::lock_guard<std::mutex> hold(abandonedMutex);
            abandonedWorkers.push_back(std::move(worker_));
        }
        busy_ = false;
        done_ = nullptr;
    }

    // While work runs only Cancel does something; the other buttons show it.
    void disableButtonsButCancel(bool working)
    {
        if (!working) {
            for (wxWindow* b : disabledForWork_) b->Enable();
            disabledForWork_.clear();
            return;
        }
        // A disabled button that had the focus would take the keys with it, Escape included: the
        // focus moves to Cancel first.
        auto* focused = dynamic_cast<wxButton*>(FindFocus());
        if (focused && focused->GetParent() == this && focused->GetId() != DialogId::Cancel)
            if (wxWindow* cancel = control(DialogId::Cancel)) cancel->SetFocus();
        for (wxWindow* child : GetChildren()) {
            auto* button = dynamic_cast<wxButton*>(child);
            if (!button || button->GetId() == DialogId::Cancel || !button->IsEnabled()) continue;
            button->Disable();
            disabledForWork_.push_back(button);
        }
    }

    void setEditable(bool editable)
    {
        for (wxWindow* child : GetChildren()) {
            auto* edit = dynamic_cast<wxTextCtrl*>(child);
            if (edit && !readOnly_.count(edit->GetId())) edit->SetEditable(editable);
        }
    }

    void addControl(const DialogControl& c)
    {
        const wxPoint pos = ConvertDialogToPixels(wxPoint(c.x, c.y));
        const wxSize size = ConvertDialogToPixels(wxSize(c.width, c.height));
        using K = DialogControl::Kind;
        switch (c.kind) {
        case K::Button:
        case K::DefaultButton: {
            auto* b = new wxButton(this, c.id, wxEmptyString, pos, size);
            b->SetLabelText(fromLatin1(c.text));
            if (!firstFocus_) firstFocus_ = b;
            if (c.kind == K::DefaultButton) {
                b->SetDefault();
                if (defaultId_ == 0) defaultId_ = c.id;
            }
            break;
        }
        case K::Edit: {
            long style = 0;
            if (c.style & DialogControl::MultiLine) {
                style |= wxTE_MULTILINE;
                if (!(c.style & DialogControl::VScroll)) style |= wxTE_NO_VSCROLL;
                if (!(c.style & DialogControl::AutoHScroll)) style |= wxTE_WORDWRAP;
            }
            if (c.style & DialogControl::ReadOnly) style |= wxTE_READONLY;
            if (c.style & DialogControl::Password) style |= wxTE_PASSWORD;
            auto* edit = new wxTextCtrl(this, c.id, wxEmptyString, pos, size, style);
            if (!firstFocus_) firstFocus_ = edit;
            edit->ChangeValue((c.style & DialogControl::MultiLine) ? editText(c.text) : fromLatin1(c.text));
            if (c.style & DialogControl::ReadOnly) {
                readOnly_.insert(c.id);
                edit->SetBackgroundColour(*wxWHITE);
                edit->SetForegroundColour(*wxBLACK);
            }
            break;
        }
        case K::GroupBox: new wxStaticBox(this, c.id, plainLabel(c.text), pos, size); break;
        case K::Static: {
            auto* label = new wxStaticText(this, c.id, wxEmptyString, pos, size, wxST_NO_AUTORESIZE);
            label->SetLabelText(editText(c.text));
            label->Wrap(size.GetWidth());
            break;
        }
        }
    }

    void onKey(wxKeyEvent& e)
    {
        if (busy_) {
            // Swallowed: no typing and no button while work runs; Escape cancels it.
            if (e.GetKeyCode() == WXK_ESCAPE) proc_.onCommand(*this, DialogId::Cancel);
            return;
        }
        const int code = e.GetKeyCode();
        // Keys that answer act once per press, never on its auto-repeat, and not before the
        // dialog could be read.
        auto fresh = [&] { return (!guard_ || guard_->take(code)) && monotonicMs() - shownAt_ >= proc_.readingMs(); };
        switch (code) {
        case WXK_ESCAPE:
            if (fresh()) proc_.onCommand(*this, DialogId::Cancel);
            return;
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER: {
            if (!fresh()) return;
            // Return presses the focused push button, else the default one (IDOK when none).
            auto* focused = dynamic_cast<wxButton*>(keyTarget(e));
            if (focused && focused->GetParent() == this)
                proc_.onCommand(*this, focused->GetId());
            else
                proc_.onCommand(*this, defaultId_ != 0 ? defaultId_ : DialogId::Ok);
            return;
        }
        case WXK_SPACE:
            // SPACE is the game's pour key: it types into a field but never presses a button.
            if (dynamic_cast<wxButton*>(keyTarget(e))) return;
            e.Skip();
            return;
        default:
            if (code >= 'A' && code <= 'Z' && !e.HasModifiers() && fresh() && proc_.onLetter(*this, code)) return;
            e.Skip();
        }
    }

    DialogProc& proc_;
    wxWindow* owner_ = nullptr;
    KeyGuard* guard_ = nullptr;
    uint32_t shownAt_ = 0;
    wxWindow* firstFocus_ = nullptr;
    bool focusChosen_ = false;
    int defaultId_ = 0;
    bool initialised_ = false;
    bool ended_ = false;
    int result_ = 0;
    wxTimer ticker_;
    std::set<int> readOnly_;  // edits that stay read-only whatever the dialog's state

    // Background work (runInBackground); the flags are shared with a worker that may outlive us.
    struct WorkFlags {
        std::atomic<bool> cancel{false};
        std::atomic<bool> done{false};
    };
    std::thread worker_;
    std::shared_ptr<WorkFlags> work_;
    BackgroundDone done_;
    bool busy_ = false;
    std::vector<wxWindow*> disabledForWork_;
};

class MessageDialog : public wxDialog {
public:
    MessageDialog(wxWindow* owner, const std::string& text, const std::string& caption, DialogHost::Buttons buttons,
                  int zoom, int deviceScale)
        : wxDialog(owner, wxID_ANY, fromLatin1(caption), wxDefaultPosition, wxDefaultSize,
                   wxCAPTION | (buttons == DialogHost::Buttons::YesNo ? 0 : wxSYSTEM_MENU | wxCLOSE_BOX)),
          buttons_(buttons)
    {
        // Text, margins and wrap width grow with the font, as a template dialog's do; a box of
        // the widest text and a dozen lines is what must fit the screen.
        const wxFont base = GetFont();
        SetFont(zoomedFont(base, owner, FromDIP(wxSize(410, 300)), zoom, deviceScale));
        const double grown = GetFont().GetFractionalPointSize() / base.GetFractionalPointSize();
        auto units = [&](int dip) { return int(FromDIP(dip) * grown); };
        auto* column = new wxBoxSizer(wxVERTICAL);
        auto* label = new wxStaticText(this, wxID_ANY, wxEmptyString);
        label->SetLabelText(editText(text));
        label->Wrap(units(380));
        column->Add(label, 0, wxALL, units(14));
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        auto add = [&](int id) {
            auto* b = new wxButton(this, id);
            row->Add(b, 0, wxLEFT | wxRIGHT, units(4));
            return b;
        };
        switch (buttons) {
        case DialogHost::Buttons::Ok: add(wxID_OK)->SetDefault(); break;
        case DialogHost::Buttons::OkCancel:
            add(wxID_OK)->SetDefault();
            add(wxID_CANCEL);
            break;
        case DialogHost::Buttons::YesNo:
            add(wxID_YES)->SetDefault();
            add(wxID_NO);
            break;
        }
        column->Add(row, 0, wxALIGN_CENTER | wxBOTTOM, units(12));
        SetSizerAndFit(column);
        Move(centredOver(owner, GetSize()));

        Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { EndModal(e.GetId()); });
        Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
            const int code = e.GetKeyCode();
            // Answers act once per press, never on an auto-repeat of it.
            const bool fresh = !guard_ || guard_->take(code);
            if (code == WXK_ESCAPE) {
                if (const int id = escapeId(); id && fresh) EndModal(id);
                return;
            }
            if (code == WXK_RETURN || code == WXK_NUMPAD_ENTER) {
                if (!fresh) return;
                auto* focused = dynamic_cast<wxButton*>(keyTarget(e));
                EndModal(focused && focused->GetParent() == this ? focused->GetId() : firstId());
                return;
            }
            if (code == WXK_SPACE) return;  // the game's pour key never presses a button
            e.Skip();
        });
        // The program is told to end: the box goes with its Escape answer (No for a question).
        quitWatch_.SetOwner(this);
        Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            if (globalQuit::requested() && IsModal()) EndModal(escapeId() ? escapeId() : wxID_NO);
        });
        quitWatch_.Start(DialogProc::TickMs);
        Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
            const int id = escapeId();
            if (id)
                EndModal(id);
            else if (e.CanVeto())
                e.Veto();
            else
                EndModal(wxID_NO);
        });
    }

    void setGuard(KeyGuard* guard) { guard_ = guard; }

private:
    // Escape and the close box: Cancel where there is one, OK for a plain notice, nothing for a question.
    int escapeId() const
    {
        switch (buttons_) {
        case DialogHost::Buttons::Ok: return wxID_OK;
        case DialogHost::Buttons::OkCancel: return wxID_CANCEL;
        case DialogHost::Buttons::YesNo: return 0;
        }
        return 0;
    }
    int firstId() const { return buttons_ == DialogHost::Buttons::YesNo ? wxID_YES : wxID_OK; }

    DialogHost::Buttons buttons_;
    KeyGuard* guard_ = nullptr;
    wxTimer quitWatch_;
};

int toDialogId(int wxId)
{
    switch (wxId) {
    case wxID_OK: return DialogId::Ok;
    case wxID_CANCEL: return DialogId::Cancel;
    case wxID_YES: return DialogId::Yes;
    case wxID_NO: return DialogId::No;
    default: return DialogId::Cancel;
    }
}

}  // namespace

int WxDialogHost::runModal(const DialogTemplate& dialogTemplate, DialogProc& procedure)
{
    // Once the program is told to end, no dialog opens any more: it is as if Escape ended it.
    if (globalQuit::requested()) return DialogId::Cancel;
    keepCloseWatch();
    ++modalDepth;
    int result;
    {
        TemplateDialog dialog(owner(), dialogTemplate, procedure, windows_.zoom(), windows_.deviceScale());
        openDialogs_.push_back(&dialog);
        WxKeySource* keys = windows_.keySource();
        if (keys) dialog.setGuard(keys->openGuard(&dialog, std::max(KeyGuard::kQuietMs, procedure.readingMs())));
        result = dialog.run();
        if (keys) keys->closeGuard(&dialog);
        openDialogs_.pop_back();
    }
    leaveModal();
    return result;
}

void WxDialogHost::finishAbandonedWork() { joinAbandonedWork(); }

int WxDialogHost::messageBox(const std::string& text, const std::string& caption, Buttons buttons)
{
    if (globalQuit::requested()) {
        return buttons == Buttons::Ok ? DialogId::Ok : buttons == Buttons::OkCancel ? DialogId::Cancel : DialogId::No;
    }
    keepCloseWatch();
    ++modalDepth;
    int result;
    {
        MessageDialog dialog(owner(), text, caption, buttons, windows_.zoom(), windows_.deviceScale());
        WxKeySource* keys = windows_.keySource();
        if (keys) dialog.setGuard(keys->openGuard(&dialog, KeyGuard::kQuietMs));
        result = toDialogId(dialog.ShowModal());
        if (keys) keys->closeGuard(&dialog);
    }
    leaveModal();
    return result;
}

wxWindow* WxDialogHost::owner() const
{
    return openDialogs_.empty() ? static_cast<wxWindow*>(windows_.frame()) : openDialogs_.back();
}

void WxDialogHost::leaveModal()
{
    --modalDepth;
    // Focusing the canvas raises the main window, which would hide a dialog still open.
    if (modalDepth == 0) windows_.focusCanvas();
}

}  // namespace wxbackend
