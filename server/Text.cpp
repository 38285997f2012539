// Escaping, validation and calendar helpers.
#include "server/Text.h"

#include <cstdio>

#include "net/MailAddress.h"

// Escapes text for HTML, checks and normalizes addresses and nicknames, and converts between times
// and calendar dates. The functions share no state and can be called in any order. Times are
// seconds since the start of 1970 in UTC: for output they are cut to whole days by floorDiv,
// turned into a date by civilFromDays and printed. Input goes the other way, with strict parsing
// and range checks before daysFromCivil. The nickname check relies on the UTF-8 check having
// passed first.
std::string htmlEscape(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    // One pass over the input means that the '&' of an entity just added isn't escaped again.
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// The program refuses a friend's address by the same rule before it sends anything.
bool isValidEmail(std::string_view a) { return isMailAddress(a); }

std::string trim(std::string_view text)
{
    // b and e enclose the kept part, e excluded. Text made only of blanks ends with b equal to e
    // and gives an empty string.
    size_t b = 0, e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t' || text[b] == '\r' || text[b] == '\n')) ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t' || text[e - 1] == '\r' || text[e - 1] == '\n')) --e;
    return std::string(text.substr(b, e - b));
}

// Lowers only A to Z, independent of the locale; bytes of other alphabets stay as they are.
std::string normalizeEmail(std::string_view address)
{
    std::string out = trim(address);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Keeps the first letter of each side and the last ending: "info" at "one.two.org" shows as i***
// and o***.org. The stars are always three, so they don't tell the length.
std::string maskEmail(std::string_view a)
{
    const size_t at = a.find('@');
    // Without an at sign, or with nothing before it, there is no first letter to show.
    if (at == std::string_view::npos || at == 0) return "***";
    const std::string_view domain = a.substr(at + 1);
    const size_t dot = domain.rfind('.');
    std::string out(1, a[0]);
    out += "***@";
    if (!domain.empty()) out += domain[0];
    out += "***";
    if (dot != std::string_view::npos) out += domain.substr(dot);
    return out;
}

bool isValidUtf8(std::string_view s)
{
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t n;
        uint32_t cp;
        if (c < 0x80) { ++i; continue; }
        // The lead byte tells how many continuation bytes follow (n) and holds the top bits of the
        // code point.
        if ((c & 0xE0) == 0xC0) { n = 1; cp = c & 0x1F; }
        else if ((c & 0xF0) == 0xE0) { n = 2; cp = c & 0x0F; }
        else if ((c & 0xF8) == 0xF0) { n = 3; cp = c & 0x07; }
        else return false;
        // i + n is the index of the sequence's last byte, so this refuses text cut off in the
        // middle of a character.
        if (i + n >= s.size()) return false;
        // Each continuation byte adds six bits. E2 82 AC starts with 2, then gives 2 * 64 + 2 =
        // 130, then 130 * 64 + 44 = 8364, which is U+20AC.
        for (size_t k = 1; k <= n; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = cp << 6 | (d & 0x3F);
        }
        // Overlong forms, surrogates and values past Unicode's end.
        if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

bool isValidNickname(std::string_view s)
{
    if (!isValidUtf8(s)) return false;
    size_t characters = 0;
    bool visible = false;
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        // Continuation bytes aren't counted, so the limits of 2 and 24 apply to code points: 24
        // two-byte letters take 48 bytes and still pass.
        if ((c & 0xC0) != 0x80) ++characters;
        // Bytes of multi-byte characters are all 0x80 or above, so none can be mistaken for one of
        // these.
        if (c < 0x20 || c == 0x7F || ch == '@' || ch == '<' || ch == '>' || ch == '&') return false;
        if (ch != ' ') visible = true;
    }
    return visible && characters >= 2 && characters <= 24;
}

// Howard Hinnant's days-from-civil algorithm (proleptic Gregorian, UTC).
int64_t daysFromCivil(int year, unsigned month, unsigned day)
{
    // January and February count as the end of the year before, which puts the leap day last in
    // the year.
    year -= month <= 2;
    // An era is 400 years, or 146097 days. The 399 makes the division round down for negative
    // years: -1 gives era -1, not 0.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(year - era * 400);
    // Days since 1 March. For April the shifted month is 1, and (153 + 2) / 5 = 31, the length of
    // March.
    const unsigned doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 moves day 0 to 1 January 1970. That date has year 1969 here, so era 4 and doe 135080:
    // 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of daysFromCivil, by the same March-based years.
void civilFromDays(int64_t z, int& year, unsigned& month, unsigned& day)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days before dividing by 365. Day 0 has doe 135080: (135080 - 92 + 3 - 0)
    // / 365 gives 369, hence year 1969, and month 1 then adds one.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (month <= 2));
}

namespace {
// Rounds down where plain division rounds toward zero, so times before 1970 fall on the right day:
// -1 by 86400 gives -1, not 0.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Takes digits only, no sign or blank. Callers pass at most four characters, so the int can't
// overflow. After a false return, out may hold a partial value.
bool parseDigits(std::string_view s, int& out)
{
    if (s.empty()) return false;
    out = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        out = out * 10 + (c - '0');
    }
    return true;
}

// month must be 1 to 12, since it indexes the table.
unsigned daysInMonth(int year, unsigned month)
{
    static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}
}  // namespace

std::string formatDate(int64_t t)
{
    int y;
    unsigned m, d;
    civilFromDays(floorDiv(t, 86400), y, m, d);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", y, m, d);
    return text;
}

std::string formatDateTime(int64_t t)
{
    // Lies between 0 and 86399 even for negative times: -1 gives 86399, shown as 23:59.
    const int64_t secondOfDay = t - floorDiv(t, 86400) * 86400;
    char text[16];
    std::snprintf(text, sizeof text, " %02d:%02d", static_cast<int>(secondOfDay / 3600),
                  static_cast<int>(secondOfDay / 60 % 60));
    return formatDate(t) + text;
}

std::string formatMonth(int year, unsigned month)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u", year, month);
    return text;
}

// Returns the first second of the following day, so use it as an exclusive end: "1970-01-01" gives
// 86400.
std::optional<int64_t> endOfDay(std::string_view date)
{
    int y, m, d;
    if (date.size() != 10 || date[4] != '-' || date[7] != '-') return std::nullopt;
    if (!parseDigits(date.substr(0, 4), y) || !parseDigits(date.substr(5, 2), m) || !parseDigits(date.substr(8, 2), d))
        return std::nullopt;
    // The month is tested first, so daysInMonth isn't reached with one outside its table.
    if (m < 1 || m > 12 || d < 1 || static_cast<unsigned>(d) > daysInMonth(y, static_cast<unsigned>(m))) return std::nullopt;
    return (daysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d)) + 1) * 86400;
}

// The range includes from and excludes to, so neighbouring months meet without a gap: "1970-01"
// gives 0 to 2678400.
std::optional<TimeRange> monthRange(std::string_view month)
{
    int y, m;
    if (month.size() != 7 || month[4] != '-') return std::nullopt;
    if (!parseDigits(month.substr(0, 4), y) || !parseDigits(month.substr(5, 2), m) || m < 1 || m > 12)
        return std::nullopt;
    const int64_t from = daysFromCivil(y, static_cast<unsigned>(m), 1) * 86400;
    // December ends where January of the next year begins.
    const int64_t to = (m == 12 ? daysFromCivil(y + 1, 1, 1) : daysFromCivil(y, static_cast<unsigned>(m + 1), 1)) * 86400;
    return TimeRange{from, to};
}

TimeRange monthOf(int64_t t)
{
    int y;
    unsigned m, d;
    civilFromDays(floorDiv(t, 86400), y, m, d);
    // The dereference needs formatMonth to produce text that monthRange accepts, which holds for
    // years 0 to 9999.
    return *monthRange(formatMonth(y, m));
}
