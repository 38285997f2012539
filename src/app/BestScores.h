// The ten best games played on this machine: their rules, their stored text form, and where a
// new entry's name comes from.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct BestEntry {
    int32_t score = 0;
    int32_t level = 0;
    std::string date;  // YYYY-MM-DD, the player's local date of the game over
    std::string name;  // Latin-1, 1 to BestScores::kMaxName bytes, no control characters

    bool operator==(const BestEntry&) const = default;
};

class BestScores {
public:
    static constexpr size_t kPlaces = 10;
    static constexpr size_t kMaxName = 24;
    static constexpr int32_t kMaxLevel = 9999;

    // One entry a line, best first: "<score> <level> <date> <name>" (the name is the rest of the
    // line). A line that is not such an entry, or one beyond the tenth, is skipped and told to
    // `skipped` with the reason; the entries kept are put in order, so a hand-edited table reads
    // as the best ten it holds.
    static BestScores parse(const std::string& text, const std::function<void(const std::string&)>& skipped = {});
    std::string text() const;

    // Where a game of `score` would enter (0 is the top), or none: nothing of 0 points or less
    // enters, and a score equal to one in the table goes below it, so a full table takes only
    // a score above its tenth.
    std::optional<size_t> placeFor(int32_t score) const;
    // Enters the game at placeFor's place (the tenth falls out of a full table); its place, or
    // none when it does not enter. The name is cleaned as cleanName does ("?" when nothing is left).
    std::optional<size_t> insert(BestEntry entry);
    // A new name for the entry at `place` (cleaned; an empty result leaves the name as it was).
    void rename(size_t place, const std::string& name);

    const std::vector<BestEntry>& entries() const { return entries_; }
    int32_t best() const { return entries_.empty() ? 0 : entries_.front().score; }

    // Control characters removed, spaces at both ends trimmed, cut to kMaxName bytes.
    static std::string cleanName(const std::string& latin1);

private:
    std::vector<BestEntry> entries_;
};

// The local date of a calendar time (seconds since 1970) as YYYY-MM-DD.
std::string localDate(int64_t calendarSeconds);

// The name a new entry is offered with, the first of these that gives one: the name given to the
// last entry, the stored member name (of an e-mail address only what stands before its '@'), the
// account's real name and its login name (both UTF-8; one that Latin-1 cannot hold is passed
// over). Empty when none does.
std::string offeredName(const std::optional<std::string>& lastEntryName, const std::optional<std::string>& memberName,
                        const std::string& realNameUtf8, const std::string& loginNameUtf8);
