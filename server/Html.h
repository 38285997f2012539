// The server's pages as HTML text: one layout readable on a phone and a desktop, and the body of
// each page. Every value from outside or from the store goes through htmlEscape here.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/Store.h"

namespace html {

// The language of the pages built on this thread (each request sets it first).
enum class Lang { En, De };
void setLanguage(Lang lang);
Lang language();
// Where the footer's language links lead on this thread's page ("/" unless set).
void setLanguageLinkPath(const std::string& path);
// The English or the German text, by the current language.
const char* tr(const char* en, const char* de);

// A whole document around `body` (already HTML).
std::string page(const std::string& title, const std::string& body);

struct Standings {
    std::string heading;  // e.g. "All time", "December 2026"
    std::vector<StandingRow> rows;
    std::vector<std::pair<std::string, std::string>> periods;  // (label, href) of the period tabs
    std::string currentHref;
    std::optional<int64_t> closingAt;  // end of the closing day
    int64_t now = 0;
};
std::string standings(const Standings& s);

struct SignUpForm {
    std::string email, nickname;  // as typed, shown again after an error
    std::vector<std::string> errors;
};
std::string signUp(const SignUpForm& form);
std::string signedUp(const std::string& nickname);

struct MemberView {
    std::string nickname;
    std::string maskedEmail;
    std::vector<ScoreEntry> scores;
    std::optional<StandingRow> allTime, thisMonth;
    std::string monthLabel;
    int64_t totalScores = 0;
};
std::string member(const MemberView& view);
std::string login(const std::string& message);

std::string passwordRequest(const std::string& email, const std::string& message);
std::string passwordRequested();
std::string passwordReset(const std::string& token, const std::vector<std::string>& errors);
std::string passwordChanged();

std::string library();
std::string version(int32_t asked, int32_t newest, const std::string& clientUrl);
std::string gameSent(const std::string& maskedFriend);
std::string gameAlreadySent(const std::string& maskedFriend);
std::string gameNotSent(const std::vector<std::string>& errors);
std::string message(const std::string& heading, const std::string& text);
std::string monthLabel(int year, unsigned month);  // "December 2026", "Dezember 2026"

}  // namespace html
