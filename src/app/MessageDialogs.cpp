// The question and information dialogs as dialog procedures.
#include "app/MessageDialogs.h"

#include "app/AppState.h"
#include "app/MainWindow.h"
#include "app/SystemServices.h"
#include "engine/GamepadKeys.h"
#include "ui/StringTable.h"
#include "ui/Templates.h"

void QuestionDialog::onInit(DialogContext& dialog)
{
    // A B pressed before the question opened is no answer to it.
    if (pads_) {
        pads_->update(GamepadKeys::Context::Dialog);
        pads_->keyState(Key::Escape);
    }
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

void QuestionDialog::onTick(DialogContext& dialog)
{
    if (!pads_) return;
    pads_->update(GamepadKeys::Context::Dialog);
    if (pads_->keyState(Key::Escape)) onCommand(dialog, QuestionControl::No);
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
    app_.infoTitle.reset();
    app_.infoBody.reset();
    dialog.end(0);
}

void ShellDialog::onMoved(DialogContext&)
{
    if (window_) window_->present();
}

DialogTemplate questionDialogTemplate()
{
    if (auto loaded = loadDialog(135)) return *loaded;
    using K = DialogControl::Kind;
    DialogTemplate t;
    t.id = 135;
    t.width = 182;
    t.height = 85;
    t.systemMenu = true;
    t.controls = {DialogControl{QuestionControl::Yes, K::DefaultButton, 26, 64, 50, 14, 0, "[yes]"},
                  DialogControl{QuestionControl::No, K::Button, 101, 64, 50, 14, 0, "[no]"},
                  DialogControl{QuestionControl::Text, K::Edit, 7, 7, 168, 47,
                          DialogControl::MultiLine | DialogControl::ReadOnly, ""}};
    return t;
}

DialogTemplate infoDialogTemplate()
{
    if (auto loaded = loadDialog(129)) return *loaded;
    using K = DialogControl::Kind;
    DialogTemplate t;
    t.id = 129;
    t.width = 277;
    t.height = 169;
    t.controls = {DialogControl{InfoControl::Ok, K::DefaultButton, 111, 150, 50, 14, 0, "OK"},
                  DialogControl{InfoControl::Text, K::Edit, 7, 5, 263, 140,
                          DialogControl::MultiLine | DialogControl::ReadOnly | DialogControl::VScroll, ""}};
    return t;
}

void runQuestionDialog(SystemServices& services, AppState& app)
{
    DialogHost* host = services.platform.dialogs;
    if (!host) return;
    QuestionDialog procedure(services.strings, app, services.window);
    procedure.setControllers(&services.keys);
    host->runModal(questionDialogTemplate(), procedure);
}

void runInfoDialog(SystemServices& services, AppState& app)
{
    DialogHost* host = services.platform.dialogs;
    if (!host) {
        app.infoTitle.reset();
        app.infoBody.reset();
        return;
    }
    InfoDialog procedure(services.strings, app, services.window);
    host->runModal(infoDialogTemplate(), procedure);
}
