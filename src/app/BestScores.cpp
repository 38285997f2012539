// The best-score table's rules and its text form.
#include "app/BestScores.h"

#include <algorithm>
#include <charconv>
#include <ctime>

#include "ui/StringTable.h"

namespace {

// Reads a whole number from 1 to max. Ten characters are enough for INT32_MAX (2147483647), and
// any ten digits fit the 64-bit value, so 9999999999 is parsed without overflow and then refused
// by max. A minus sign parses but fails the test for 1; "12x" fails because parsing stops before
// the end. Leading zeros are refused, so each number has one spelling.
std::optional<int32_t> number(const std::string& word, int32_t max)
{
    if (word.empty() || word.size() > 10 || word.front() == '0') return std::nullopt;
    int64_t value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size() || value < 1 || value > max) return std::nullopt;
    return int32_t(value);
}

// Checks the form and the ranges only, not the length of the month: 2024-02-31 passes.
bool isDate(const std::string& word)
{
    if (word.size() != 10 || word[4] != '-' || word[7] != '-') return false;
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (word[i] < '0' || word[i] > '9') return false;
    const int month = (word[5] - '0') * 10 + (word[6] - '0');
    const int day = (word[8] - '0') * 10 + (word[9] - '0');
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// In Latin-1 the codes 0x80 to 0x9F are control characters too; letters with accents start above
// them. The line feed is among those caught, so a cleaned name cannot break the table's one line
// per entry.
bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0); }

// Why `line` is no entry, or none when `into` holds it.
std::optional<std::string> readEntry(const std::string& line, BestEntry& into)
{
    std::string words[3];
    size_t at = 0;
    // The first three spaces end score, level and date; what follows is the name, which may hold
    // spaces itself: "1200 7 2024-05-01 Anna B" gives "Anna B". Two spaces in a row yield an empty
    // word, which the checks below refuse.
    for (std::string& word : words) {
        const size_t end = line.find(' ', at);
        if (end == std::string::npos) return "it has fewer than four parts";
        word = line.substr(at, end - at);
        at = end + 1;
    }
    const auto score = number(words[0], INT32_MAX);
    if (!score) return "its score is not a number above 0";
    const auto level = number(words[1], BestScores::kMaxLevel);
    if (!level) return "its level is not a number from 1 to " + std::to_string(BestScores::kMaxLevel);
    if (!isDate(words[2])) return "its date is not YYYY-MM-DD";
    const std::string name = line.substr(at);
    // A name that cleaning would change is refused, not repaired, so an accepted line holds its
    // name exactly as text() writes it.
    if (name.empty() || name.size() > BestScores::kMaxName || BestScores::cleanName(name) != name)
        return "its name is empty, longer than " + std::to_string(BestScores::kMaxName) +
               " characters or holds control characters or spaces at its ends";
    into = {*score, *level, words[2], name};
    return std::nullopt;
}

}  // namespace

// Control characters go first, since removing them can expose spaces at the ends; then the ends
// are trimmed and the length cut. Cleaning a cleaned name changes nothing, which readEntry relies
// on for its comparison.
std::string BestScores::cleanName(const std::string& latin1)
{
    std::string out;
    for (char c : latin1)
        if (!isControl(static_cast<unsigned char>(c))) out += c;
    const size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    out = out.substr(first, out.find_last_not_of(' ') - first + 1);
    if (out.size() > kMaxName) out.resize(kMaxName);
    // A cut may leave a space at the end.
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// A bad line is reported and skipped without losing the others. The callback may be empty; then
// lines are dropped silently.
BestScores BestScores::parse(const std::string& text, const std::function<void(const std::string&)>& skipped)
{
    BestScores table;
    size_t at = 0;
    int lineNumber = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        // Counted before empty lines are passed over, so the number reported is the line's place
        // in the text.
        ++lineNumber;
        if (line.empty()) continue;
        BestEntry entry;
        const auto why = readEntry(line, entry);
        if (why) {
            if (skipped) skipped("line " + std::to_string(lineNumber) + " skipped: " + *why);
            continue;
        }
        table.entries_.push_back(std::move(entry));
    }
    // Stable: entries of equal score keep their stored order, which is the order they came in.
    std::stable_sort(table.entries_.begin(), table.entries_.end(),
                     [](const BestEntry& a, const BestEntry& b) { return a.score > b.score; });
    // Cut only after sorting, so the lowest scores go, whatever order the lines had.
    if (table.entries_.size() > kPlaces) {
        if (skipped)
            skipped(std::to_string(table.entries_.size() - kPlaces) + " entries below the tenth place skipped");
        table.entries_.resize(kPlaces);
    }
    return table;
}

// Writes the form parse() reads, best score first. The order of the lines is what keeps equal
// scores in their order of arrival through the next stable sort.
std::string BestScores::text() const
{
    std::string out;
    for (const BestEntry& e : entries_)
        out += std::to_string(e.score) + ' ' + std::to_string(e.level) + ' ' + e.date + ' ' + e.name + '\n';
    return out;
}

// Needs the entries in falling order. The place is that of the first strictly lower score, so a
// tie goes behind the earlier game: with 500, 300, 300, 100 a new 300 gets index 3. In a full
// table whose lowest score is 300, another 300 gets none.
std::optional<size_t> BestScores::placeFor(int32_t score) const
{
    if (score <= 0) return std::nullopt;
    const auto below =
        std::find_if(entries_.begin(), entries_.end(), [&](const BestEntry& e) { return e.score < score; });
    const size_t place = size_t(below - entries_.begin());
    if (place >= kPlaces) return std::nullopt;
    return place;
}

// Returns the index from 0 at which the entry now stands, or none if it did not qualify and the
// table is unchanged. Inserting at placeFor's index keeps the order without sorting.
std::optional<size_t> BestScores::insert(BestEntry entry)
{
    const auto place = placeFor(entry.score);
    if (!place) return std::nullopt;
    entry.name = cleanName(entry.name);
    if (entry.name.empty()) entry.name = "?";  // every stored line must read back as an entry
    entry.level = std::clamp(entry.level, 1, kMaxLevel);
    entries_.insert(entries_.begin() + std::ptrdiff_t(*place), std::move(entry));
    // The eleventh entry drops out. The new one cannot be it, because placeFor gives no index
    // above 9.
    if (entries_.size() > kPlaces) entries_.resize(kPlaces);
    return place;
}

// Changes the name only, so the order stays valid. A place beyond the entries is ignored, and a
// name with nothing left after cleaning keeps the old one.
void BestScores::rename(size_t place, const std::string& name)
{
    if (place >= entries_.size()) return;
    std::string clean = cleanName(name);
    if (!clean.empty()) entries_[place].name = std::move(clean);
}

std::string localDate(int64_t calendarSeconds)
{
    const std::time_t t = static_cast<std::time_t>(calendarSeconds);
    std::tm parts{};
    // The fallback is a fixed date in the form isDate accepts, so the entry can still be read
    // back.
    if (!localtime_r(&t, &parts)) return "1970-01-01";
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &parts);
    return text;
}

// Tries the last entered name, the member name, the real name and the login name in that order;
// one that is empty after cleaning gives way to the next. The last two are UTF-8 and are passed
// over if they cannot be turned into the table's Latin-1. The result can be empty; insert() would
// store that as "?".
std::string offeredName(const std::optional<std::string>& lastEntryName, const std::optional<std::string>& memberName,
                        const std::string& realNameUtf8, const std::string& loginNameUtf8)
{
    if (lastEntryName) {
        if (std::string name = BestScores::cleanName(*lastEntryName); !name.empty()) return name;
    }
    if (memberName) {
        // The part before the '@' is what the player goes by; the whole address is not shown.
        if (std::string name = BestScores::cleanName(memberName->substr(0, memberName->find('@'))); !name.empty())
            return name;
    }
    for (const std::string* utf8 : {&realNameUtf8, &loginNameUtf8})
        if (const auto latin1 = utf8ToLatin1(*utf8)) {
            if (std::string name = BestScores::cleanName(*latin1); !name.empty()) return name;
        }
    return {};
}
