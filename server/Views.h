// What each page shows, as plain structs the handlers fill, and their rendering in the language's
// texts. One layout around every page, readable on a phone and a desktop; no script.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "server/Html.h"
#include "server/Store.h"
#include "server/Texts.h"

namespace views {

// A heading and one line, for answers such as "Not found".
struct Message {
    std::string heading, text;
};

struct Standings {
    std::string heading;  // e.g. "All time", "December 2026"
    std::vector<StandingRow> rows;
    std::vector<std::pair<std::string, std::string>> periods;  // (label, href) of the period tabs
    std::string currentHref;
    std::optional<int64_t> closingAt;  // end of the closing day
    int64_t now = 0;
    int64_t page = 1;
    std::string previousHref, nextHref;  // "" where there is no such page
    bool playInBrowser = false;  // the server serves the game's page at /play/
    bool provenOnly = true;      // only proven scores are ranked
    struct Download {
        int64_t place = 0;
        std::string nickname;
        int32_t score = 0;
        std::string href;
    };
    std::vector<Download> provenGames;  // the best proven games' recordings (all time, first page)
    bool awaitingConfirmation = false;  // the signed-in reader's address is not confirmed yet
};

struct SignUpForm {
    std::string email, nickname;  // as typed, shown again after an error
    std::vector<std::string> errors;
};
// The answer to every sign-up that passed the form's checks, new address or not.
struct SignUpSent {};
// The page a link in a mail opens: its button confirms, as mail scanners follow links.
struct ConfirmAddress {
    std::string token;
};
struct SignedUp {  // an address confirmed at last
    std::string nickname;
};

struct Member {
    std::string nickname;
    std::string maskedEmail;
    std::vector<ScoreEntry> scores;
    std::optional<StandingRow> allTime, thisMonth;
    std::string monthLabel;
    int64_t totalScores = 0;
    int64_t memberId = 0;
    std::vector<StandingRow> around;  // the places above and below his, all time
    bool confirmed = true;
    std::string notice;  // what his last request did; "" for nothing
};
// The member's account: a form each for his password, address and nickname, his data, deleting.
struct Account {
    std::string nickname, maskedEmail;
    bool nicknameLocked = false;  // renamed by himself within a day
    std::string notice;           // what the last form did
    std::vector<std::string> errors;
    std::string newEmail, newNickname;  // as typed, shown again after an error
};
struct Login {
    std::string error;  // "" for none
};

struct PasswordRequest {
    std::string email, error;
};
struct PasswordRequested {};
struct PasswordReset {
    std::string token;
    std::vector<std::string> errors;
};
struct PasswordChanged {};

struct Library {};
struct Version {
    int32_t asked = 0, newest = 1;
    std::string clientUrl;
};

struct GameSent {
    std::string maskedFriend;
    bool already = false;  // sent to that friend today before
};
struct GameNotSent {
    std::vector<std::string> errors;
};
// The page the game opens: who sends to whom, and the button whose POST sends.
struct SendConfirm {
    std::string from, to, maskedTo, computerId, gameId;
};
struct DoNotMailConfirm {
    std::string token;
};

html::Html render(const Texts& t, const Message& v);
html::Html render(const Texts& t, const Standings& v);
html::Html render(const Texts& t, const SignUpForm& v);
html::Html render(const Texts& t, const SignUpSent& v);
html::Html render(const Texts& t, const ConfirmAddress& v);
html::Html render(const Texts& t, const SignedUp& v);
html::Html render(const Texts& t, const Account& v);
html::Html render(const Texts& t, const Member& v);
html::Html render(const Texts& t, const Login& v);
html::Html render(const Texts& t, const PasswordRequest& v);
html::Html render(const Texts& t, const PasswordRequested& v);
html::Html render(const Texts& t, const PasswordReset& v);
html::Html render(const Texts& t, const PasswordChanged& v);
html::Html render(const Texts& t, const Library& v);
html::Html render(const Texts& t, const Version& v);
html::Html render(const Texts& t, const GameSent& v);
html::Html render(const Texts& t, const GameNotSent& v);
html::Html render(const Texts& t, const SendConfirm& v);
html::Html render(const Texts& t, const DoNotMailConfirm& v);

// A whole document around `body`; the footer's language links lead to `languageLinkPath`.
std::string page(const Texts& t, const std::string& title, const html::Html& body, const std::string& languageLinkPath);
// "December 2026", "Dezember 2026"
std::string monthLabel(const Texts& t, int year, unsigned month);
std::string weekLabel(const Texts& t, int isoYear, unsigned week);  // "Week 51, 2026"

}  // namespace views
