// Text helpers of the server: HTML escaping, e-mail checks and masking, nicknames, character
// sets, and calendar arithmetic in UTC.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "server/Store.h"

std::string htmlEscape(std::string_view text);

// A plain address: ASCII, at most 64 characters (the program's member-name field), one '@', a
// dotted domain; no blanks or control characters, so it is safe in a mail header as well.
bool isValidEmail(std::string_view address);
// Lower case, surrounding blanks removed.
std::string normalizeEmail(std::string_view address);
// "anna@example.org" -> "a***@e***.org": enough for its owner to recognise, too little to use.
std::string maskEmail(std::string_view address);

// 2-24 characters of valid UTF-8 without control characters, '@', '<', '>' or '&', and not only
// blanks.
bool isValidNickname(std::string_view nickname);
bool isValidUtf8(std::string_view text);
// Blanks removed from both ends.
std::string trim(std::string_view text);

// Calendar in UTC.
int64_t daysFromCivil(int year, unsigned month, unsigned day);
void civilFromDays(int64_t days, int& year, unsigned& month, unsigned& day);
std::string formatDate(int64_t unixSeconds);                 // "2026-12-18"
std::string formatDateTime(int64_t unixSeconds);             // "2026-12-18 17:04"
std::string formatMonth(int year, unsigned month);           // "2026-12"
// "YYYY-MM-DD" -> the first second after that day ends; nullopt when malformed.
std::optional<int64_t> endOfDay(std::string_view date);
// "YYYY-MM" -> that month's range.
std::optional<TimeRange> monthRange(std::string_view month);
TimeRange monthOf(int64_t unixSeconds);
