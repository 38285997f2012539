// The registration dialog (resource 131) and the send-the-game dialog (resource 380).
#pragma once
#include <memory>
#include <cstdint>
#include <optional>

#include "net/OnlineServices.h"
#include "net/ProofPost.h"
#include "net/ScoreReport.h"
#include "platform/DialogHost.h"

class CheckedCounter;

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

// The score facts a registration sends, handed in by whoever opens the dialog.
struct RegistrationFacts {
    CheckedCounter* bestOffered = nullptr;  // the score offered; reset to 0 after a registration
    CheckedCounter* gameScore = nullptr;    // the game's score counter, reset with it; may be null
    uint32_t bestGamePlayTime = 0;          // ms of play of the game that made the offered score
    uint32_t totalPlayTime = 0;             // ms of play stored before this run and played in it
};

// Asks for member name and password and registers the offered score on the score server;
// confirms and resets the scores, or says in its text why not (offering the page that helps).
// Always ends with 0.
class RegistrationDialog : public DialogProc {
public:
    // `facts.bestOffered` must be set.
    RegistrationDialog(const OnlineServices& online, ScoreReport& report, const RegistrationFacts& facts)
        : online_(online), report_(report), facts_(facts)
    {
    }
    void onInit(DialogContext& dialog) override;
    void onCommand(DialogContext& dialog, int id) override;
    void onMoved(DialogContext& dialog) override;

    // True while a report is on its way (the dialog then ignores every command).
    bool sending() const { return sending_; }

private:
    void submit(DialogContext& dialog);
    void handleReply(DialogContext& dialog);
    void close(DialogContext& dialog);

    const OnlineServices& online_;
    ScoreReport& report_;
    RegistrationFacts facts_;
    bool closed_ = false;
    bool sending_ = false;
    bool offerPasswordPage_ = false;  // the third button opens the password page
    // The worker's copy of the report and its answer to the game's proof; shared, as a cancelled
    // worker finishes on its own after the dialog.
    struct Flight {
        ScoreReport report;
        std::optional<proof::Result> proof;
    };
    std::shared_ptr<Flight> inFlight_;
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

// The dialog resources (res/ui/dialog-131.txt, dialog-380.txt); none when the built-in resource
// is missing or does not parse, and then the dialog is not shown.
std::optional<DialogTemplate> registrationDialogTemplate();
std::optional<DialogTemplate> sendGameDialogTemplate();
