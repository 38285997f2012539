// Dialog 131: member login and the score submission, and what the reply leads to.
#include <string>

#include "engine/CheckedCounter.h"
#include "net/Dialogs.h"
#include "net/Pages.h"
#include "net/ScoreReport.h"
#include "net/WebAccess.h"
#include "platform/Clock.h"
#include "platform/SettingsStore.h"

using namespace RegistrationControl;

void RegistrationDialog::onInit(DialogContext& dialog)
{
    closed_ = false;
    const std::string best = std::to_string(facts_.bestOffered->Get());
    dialog.setTitle(online_.text("[reg_head_begin]") + best + online_.text("[reg_head_end]"));
    dialog.setText(Body, online_.text("[reg_body]"));
    dialog.setText(LoginName, report_.loginName);
    dialog.setText(Password, report_.password);
    dialog.setText(Ok, online_.text("[ok]"));
    dialog.setText(Cancel, online_.text("[cancel]"));
    dialog.setText(NewUser, online_.text("[reg_newuser_btn]"));
    dialog.setText(NameGroup, online_.text("[reg_user_grp]"));
    dialog.setText(PasswordGroup, online_.text("[reg_passwd_grp]"));
    if (report_.loginName.empty())
        dialog.setFocus(LoginName);
    else if (report_.password.empty())
        dialog.setFocus(Password);
    else
        dialog.setFocus(Ok);
}

void RegistrationDialog::onMoved(DialogContext&)
{
    if (online_.repaint) online_.repaint();
}

void RegistrationDialog::onCommand(DialogContext& dialog, int id)
{
    // One report at a time: nothing a key or a click asks for while it is on its way, least of
    // all a second report; only Cancel (Escape, the close box) ends the wait.
    if (sending_ && id != Cancel) return;
    switch (id) {
    case Ok: submit(dialog); break;
    case Cancel:
        // The server may have stored the score all the same: its game is kept to be sent as the
        // proof at the next start.
        if (sending_ && report_.recording) {
            replay::Recording kept = *report_.recording;
            kept.member = report_.loginName;
            proof::Keep(online_.settings, kept);
        }
        close(dialog);
        break;
    case NewUser:
        // After a wrong password the button offers the password page instead.
        openPage(online_, offerPasswordPage_ ? passwordPageUrl(online_.config, report_.loginName)
                                             : newMemberPageUrl(online_.config));
        break;
    default: break;
    }
}

void RegistrationDialog::close(DialogContext& dialog)
{
    // The version page and a registration may both close the dialog in one pass.
    if (closed_) return;
    closed_ = true;
    dialog.end(0);
}

void RegistrationDialog::submit(DialogContext& dialog)
{
    report_.loginName = dialog.getText(LoginName, 64);
    report_.password = dialog.getText(Password, static_cast<int>(ScoreReport::kMaxPassword));
    if (online_.clock) online_.clock->sleepUntil(online_.clock->now() + 10);
    if (report_.loginName.empty() || report_.password.empty()) return;
    if (!OnlineOrReport(online_)) return;

    report_.score = facts_.bestOffered->Get();
    report_.bestGamePlayTime = static_cast<int32_t>(facts_.bestGamePlayTime);
    report_.totalPlayTime = static_cast<int32_t>(facts_.totalPlayTime);
    report_.tampered = global::tamperFlag;
    dialog.setText(Ok, online_.text("[reg_sending_btn]"));
    dialog.setText(Body, online_.text("[reg_body]"));
    offerPasswordPage_ = false;
    dialog.setText(NewUser, online_.text("[reg_newuser_btn]"));

    // The speed measurement and the exchange take seconds: they run on a worker thread with
    // their own copy of the report, and the reply is handled here, on the dialog's thread.
    // Cancelled, the worker finishes on its own with its own copies; its reply is never read.
    sending_ = true;
    inFlight_ = std::make_shared<Flight>();
    inFlight_->report = report_;
    dialog.runInBackground([flight = inFlight_, online = online_](const std::atomic<bool>& cancel) {
                               ScoreReport& report = flight->report;
                               SubmitScore(report, online, &cancel);
                               // The score is registered: its game follows as the proof, under the
                               // member name it was registered with.
                               if ((report.status == 0 || report.status == 1) && report.recording) {
                                   report.recording->member = report.loginName;
                                   flight->proof = proof::Post(*report.recording, online, &cancel);
                               }
                           },
                           [this, flight = inFlight_](DialogContext& d) {
                               sending_ = false;
                               report_.status = flight->report.status;
                               report_.message = flight->report.message;
                               report_.versionCode = flight->report.versionCode;
                               handleReply(d);
                           });
}

void RegistrationDialog::handleReply(DialogContext& dialog)
{
    report_.score = 0;

    // Each of these may apply after one reply; they run in this order.
    if (report_.versionCode > 1) {
        openPage(online_, versionPageUrl(online_.config, report_.versionCode));
        close(dialog);
    }
    switch (report_.status) {
    case -1:
        dialog.setText(Ok, online_.text("[reg_again_btn]"));
        openPage(online_, libraryPageUrl(online_.config));
        break;
    // A name that is no member's or a wrong password is said; the page that helps is offered on
    // the third button, never opened unasked.
    case 2:
        dialog.setText(Ok, online_.text("[reg_again_btn]"));
        dialog.setText(Body, online_.text("[reg_fail_member]"));
        break;
    case 3:
        dialog.setText(Ok, online_.text("[reg_again_btn]"));
        dialog.setText(Body, online_.text("[reg_fail_password]"));
        dialog.setText(NewUser, online_.text("[reg_password_btn]"));
        offerPasswordPage_ = true;
        break;
    case 0:
    case 1: {
        if (facts_.gameScore) facts_.gameScore->Set(0);
        facts_.bestOffered->Set(0);
        if (inFlight_->proof && inFlight_->proof->sent == proof::Sent::Failed && inFlight_->report.recording)
            proof::Keep(online_.settings, *inFlight_->report.recording);  // sent at the next start
        if (inFlight_->proof && inFlight_->proof->sent == proof::Sent::Refused && online_.dialogs)
            online_.dialogs->messageBox(online_.text("[regproof_refused_body]") + "\n\n" + inFlight_->proof->reason,
                                        online_.text("[regproof_refused_head]"), DialogHost::Buttons::Ok);
        report_.recording.reset();
        int answer = DialogId::Ok;
        if (online_.dialogs)
            answer = online_.dialogs->messageBox(online_.text("[regok_body]"), online_.text("[regok_head]"),
                                                 DialogHost::Buttons::OkCancel);
        SettingsStore settings(online_.settings);
        if (settings.Open()) settings.WriteString(Settings::kLastLogin.name, report_.loginName);
        if (answer == DialogId::Ok) OpenMemberPage(online_, kGameId, report_.loginName, report_.password);
        close(dialog);
        break;
    }
    case kClosedStatus: {
        // The score was kept but takes no part any more: it is not offered again, and there is
        // no page worth opening.
        if (facts_.gameScore) facts_.gameScore->Set(0);
        facts_.bestOffered->Set(0);
        SettingsStore settings(online_.settings);
        if (settings.Open()) settings.WriteString("lastLogin", report_.loginName);
        if (online_.dialogs)
            online_.dialogs->messageBox(online_.text("[regclosed_body]"), online_.text("[regclosed_head]"),
                                        DialogHost::Buttons::Ok);
        close(dialog);
        break;
    }
    default:
        // A failure on the way (the numbers of HttpError) or a report the server did not take.
        dialog.setText(Ok, online_.text("[reg_again_btn]"));
        dialog.setText(Body, online_.text(report_.status >= HttpError::OtherBase ? "[reg_fail_unreachable]"
                                                                                 : "[reg_fail_refused]"));
        break;
    }
}
