// The question and information dialogs as dialog procedures.
#include "app/MessageDialogs.h"

#include "app/AppState.h"
#include "app/MainWindow.h"
#include "app/SystemServices.h"
#include "engine/GamepadKeys.h"
#include "ui/StringTable.h"
#include "ui/Templates.h"

// Fills, answers and runs the question and information dialogs, which pass their results through
// the shared AppState. A run function loads the template and gives the host a procedure that lives
// for that one modal run. The question's buttons, letters and a controller's B all end in
// onCommand, which records the answer and ends the dialog. Yes only sets registrationRequested,
// and only while scoreQueryPending is set; the shell's pass opens the registration after this
// dialog has closed.
void QuestionDialog::onInit(DialogContext& dialog)
{
    // A B pressed before the question opened is no answer to it.
    pad_.opened();
    dialog.setText(QuestionControl::Yes, strings_.lookup("[yes]"));
    dialog.setText(QuestionControl::No, strings_.lookup("[no]"));
    if (app_.scoreQueryPending) {
        dialog.setTitle(strings_.lookup("[regquery_head]"));
        dialog.setText(QuestionControl::Text, questionText(strings_, app_.bestOffered.Get()));
    }
}

void QuestionDialog::onCommand(DialogContext& dialog, int id)
{
    // Escape and the close box (Cancel) answer No: nothing is sent, the score stays offered.
    if (id == QuestionControl::Yes) {
        if (app_.scoreQueryPending) app_.registrationRequested = true;
        dialog.end(0);
    } else if (id == QuestionControl::No || id == DialogId::Cancel) {
        dialog.end(0);
    }
}

// A score of 0 or less gives the body alone. Otherwise the first mark is replaced, so "Send
// {score}?" with 250 becomes "Send 250?"; a line without the mark is appended as it stands.
std::string questionText(const StringTable& strings, int32_t score)
{
    std::string text = strings.lookup("[regquery_body]");
    if (score <= 0) return text;
    std::string line = strings.lookup("[regquery_score]");
    const std::string mark = "{score}";
    const size_t at = line.find(mark);
    if (at != std::string::npos) line.replace(at, mark.size(), std::to_string(score));
    return text + "\r\n\r\n" + line;
}

bool QuestionDialog::onLetter(DialogContext& dialog, int letter)
{
    switch (letter) {
    case 'Y':
    case 'J': onCommand(dialog, QuestionControl::Yes); return true;
    case 'N': onCommand(dialog, QuestionControl::No); return true;
    default: return false;
    }
}

void QuestionDialog::onTick(DialogContext& dialog)
{
    if (pad_.tick(kReadingMs)) onCommand(dialog, QuestionControl::No);
}

// Samples B once, so that a press already down counts as held. The tick count is not reset here:
// one PadEscape serves one opening, and runQuestionDialog builds a new one for each run.
void PadEscape::opened()
{
    if (!pads_) return;
    pads_->update(GamepadKeys::Context::Dialog);
    held_ = pads_->keyState(Key::Escape);
}

bool PadEscape::tick(uint32_t quietMs)
{
    if (!pads_) return false;
    pads_->update(GamepadKeys::Context::Dialog);
    // Read every tick: a B pressed before the dialog could be read answers nothing until it has
    // been let go.
    const bool escape = pads_->keyState(Key::Escape);
    // If a tick were 50 ms, ticks 1 to 20 would stay within a quiet time of 1000 and tick 21 would
    // be the first that can answer.
    if (++ticks_ * uint32_t(DialogProc::TickMs) <= quietMs) {
        // Sticky on purpose: a press made and let go within the quiet time stays marked until a
        // later tick finds B up.
        held_ = held_ || escape;
        return false;
    }
    if (!escape) {
        held_ = false;
        return false;
    }
    return !held_;
}

void InfoDialog::onInit(DialogContext& dialog)
{
    if (app_.infoTitle) dialog.setTitle(*app_.infoTitle);
    if (app_.infoBody) dialog.setText(InfoControl::Text, *app_.infoBody);
    dialog.setText(InfoControl::Ok, strings_.lookup("[ok]"));
}

void InfoDialog::onCommand(DialogContext& dialog, int id)
{
    // Escape (Cancel) closes it as OK does; nothing else does.
    if (id != InfoControl::Ok && id != DialogId::Cancel) return;
    // The strings are optional and filled anew for each request, so the next dialog cannot show
    // this one's text.
    app_.infoTitle.reset();
    app_.infoBody.reset();
    dialog.end(0);
}

void ShellDialog::onMoved(DialogContext&)
{
    if (window_) window_->present();
}

std::optional<DialogTemplate> questionDialogTemplate() { return loadDialog(135); }

std::optional<DialogTemplate> infoDialogTemplate() { return loadDialog(129); }

void runQuestionDialog(SystemServices& services, AppState& app)
{
    DialogHost* host = services.platform.dialogs;
    const std::optional<DialogTemplate> layout = questionDialogTemplate();
    if (!host || !layout) return;
    QuestionDialog procedure(services.strings, app, services.window);
    // Must come before runModal: onInit samples the pads through opened(), which does nothing
    // while they are null.
    procedure.setControllers(&services.keys);
    host->runModal(*layout, procedure);
}

void runInfoDialog(SystemServices& services, AppState& app)
{
    DialogHost* host = services.platform.dialogs;
    const std::optional<DialogTemplate> layout = infoDialogTemplate();
    if (!host || !layout) {
        // No procedure runs here to clear the texts, so it is done by hand.
        app.infoTitle.reset();
        app.infoBody.reset();
        return;
    }
    InfoDialog procedure(services.strings, app, services.window);
    host->runModal(*layout, procedure);
}
