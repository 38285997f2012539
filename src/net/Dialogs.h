// The registration dialog (resource 131) and the send-the-game dialog (resource 380).
#pragma once
#include "net/OnlineServices.h"
#include "platform/DialogHost.h"

class CheckedCounter;
struct ScoreReport;

namespace RegistrationControl {
constexpr int Ok = 1;
constexpr int Cancel = 2;
constexpr int NewUser = 1002;
constexpr int LoginName = 1003;
constexpr int Password = 1004;
constexpr int NameGroup = 1006;
constexpr int PasswordGroup = 1008;
constexpr int Body = 1010;
}  // namespace RegistrationControl

namespace SendGameControl {
constexpr int Send = 1;
constexpr int Cancel = 2;
constexpr int Sender = 1014;
constexpr int SenderGroup = 1015;
constexpr int RecipientGroup = 1016;
constexpr int Recipient = 1017;
constexpr int Body = 1019;
}  // namespace SendGameControl

// Asks for member name and password and registers bestOffered on the score server; confirms and
// resets the scores, or sends the user to the page the reply names. Always ends with 0.
class RegistrationDialog : public DialogProc {
public:
    // `gameScore` is the game's score counter, reset with bestOffered after a registration; may be null.
    RegistrationDialog(const OnlineServices& online, ScoreReport& report, CheckedCounter* gameScore)
        : online_(online), report_(report), gameScore_(gameScore)
    {
    }
    void onInit(DialogContext& dialog) override;
    void onCommand(DialogContext& dialog, int id) override;
    void onMoved(DialogContext& dialog) override;

private:
    void submit(DialogContext& dialog);
    void close(DialogContext& dialog);

    const OnlineServices& online_;
    ScoreReport& report_;
    CheckedCounter* gameScore_;
    bool closed_ = false;
};

// Asks for the sender's and a friend's address and opens the send-game page, friend after friend.
// Always ends with 0.
class SendGameDialog : public DialogProc {
public:
    SendGameDialog(const OnlineServices& online, const ScoreReport& report) : online_(online), report_(report) {}
    void onInit(DialogContext& dialog) override;
    void onCommand(DialogContext& dialog, int id) override;
    void onMoved(DialogContext& dialog) override;

private:
    const OnlineServices& online_;
    const ScoreReport& report_;
};

// The dialog resources; built here from the same table when the resource cannot be loaded.
DialogTemplate registrationDialogTemplate();
DialogTemplate sendGameDialogTemplate();
