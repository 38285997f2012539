// The best-score table from hostile bytes (a hand-edited or damaged setting): what is kept is a
// valid table in order, and it reads back from its own text unchanged.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/BestScores.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t told = 0;
    BestScores table = BestScores::parse(text, [&](const std::string& why) { told += why.empty() ? 0 : 1; });
    const auto& entries = table.entries();
    if (entries.size() > BestScores::kPlaces) __builtin_trap();
    for (size_t i = 0; i < entries.size(); ++i) {
        const BestEntry& e = entries[i];
        if (e.score <= 0 || e.level < 1 || e.level > BestScores::kMaxLevel || e.date.size() != 10) __builtin_trap();
        if (e.name.empty() || BestScores::cleanName(e.name) != e.name) __builtin_trap();
        if (i > 0 && entries[i - 1].score < e.score) __builtin_trap();
    }
    size_t toldAgain = 0;
    const BestScores again = BestScores::parse(table.text(), [&](const std::string&) { ++toldAgain; });
    if (toldAgain != 0 || again.entries() != entries) __builtin_trap();

    // A game entered after it, with a score and name from the same bytes, keeps the table valid.
    int32_t score = 0;
    for (size_t i = 0; i < size && i < 4; ++i) score = int32_t(uint32_t(score) << 8 | data[i]);
    const auto place = table.insert({score, 1, "2027-01-03", text.substr(0, 40)});
    if (place && (*place >= table.entries().size() || table.entries()[*place].score != score)) __builtin_trap();
    if (table.entries().size() > BestScores::kPlaces) __builtin_trap();
    if (BestScores::parse(table.text()).entries() != table.entries()) __builtin_trap();
    (void)told;
    return 0;
}
