// The best-score table: where a game enters, what a stored text gives, and the way through the
// settings file and back.
#include "app/BestScores.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/Settings.h"
#include "platform/SettingsStore.h"
#include "platform/posix/SettingsWriter.h"
#include "support/TestFiles.h"

namespace {

// A table of the given scores, each entry named by its position ("a", "b", ...).
BestScores tableOf(const std::vector<int32_t>& scores)
{
    // For {300, 200} this builds the lines "300 1 2026-12-01 a" and "200 1 2026-12-01 b". Going
    // through the text form means that the tests using this helper rest on parse() as well.
    std::string text;
    for (size_t i = 0; i < scores.size(); ++i)
        text += std::to_string(scores[i]) + " 1 2026-12-01 " + std::string(1, char('a' + i)) + "\n";
    return BestScores::parse(text);
}

std::string namesOf(const BestScores& table)
{
    // No separator is used, so a result like "aNb" shows the order directly as long as each name
    // is one letter.
    std::string names;
    for (const BestEntry& e : table.entries()) names += e.name;
    return names;
}

// Each row asks placeFor() first and inserts afterwards: both must name the same zero-based place,
// and no value means that the table stays as it was.
TEST(BestScores, AGameEntersBelowEveryEqualScoreAndAFullTableOnlyAboveItsTenth)
{
    struct Case {
        const char* what;
        std::vector<int32_t> table;
        int32_t score;
        std::optional<size_t> place;
        std::string namesAfter;  // the new entry is "N"
    };
    // Ten entries with 50 in the last place, so 60 pushes out "j" while 50 and 49 are turned away.
    const std::vector<int32_t> full = {900, 800, 700, 600, 500, 400, 300, 200, 100, 50};
    const Case cases[] = {
        {"the first game", {}, 120, 0, "N"},
        {"no points enter nothing", {}, 0, std::nullopt, ""},
        {"nor do negative ones", {30}, -5, std::nullopt, "a"},
        {"a new top", {300, 200}, 301, 0, "Nab"},
        {"between two", {300, 200}, 250, 1, "aNb"},
        {"at the bottom of a short table", {300, 200}, 1, 2, "abN"},
        {"a tie goes below the equal score", {300, 200, 100}, 200, 2, "abNc"},
        {"below every one of several equal", {300, 200, 200, 200}, 200, 4, "abcdN"},
        {"the tenth place of nine", {900, 800, 700, 600, 500, 400, 300, 200, 100}, 10, 9, "abcdefghiN"},
        {"a full table drops its tenth", full, 60, 9, "abcdefghiN"},
        {"a new top of a full table", full, 1000, 0, "Nabcdefghi"},
        {"equal to the tenth of a full table", full, 50, std::nullopt, "abcdefghij"},
        {"below the tenth of a full table", full, 49, std::nullopt, "abcdefghij"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BestScores table = tableOf(c.table);
        EXPECT_EQ(table.placeFor(c.score), c.place);
        EXPECT_EQ(table.insert({c.score, 3, "2027-01-03", "N"}), c.place);
        EXPECT_EQ(namesOf(table), c.namesAfter);
        EXPECT_LE(table.entries().size(), BestScores::kPlaces);
        // Without a place there is no new entry to read, and dereferencing the empty optional
        // would be undefined.
        if (c.place) {
            EXPECT_EQ(table.entries()[*c.place], (BestEntry{c.score, 3, "2027-01-03", "N"}));
        }
    }
}

TEST(BestScores, DamagedOrHandEditedLinesAreSkippedAndTold)
{
    struct Case {
        const char* what;
        std::string text;
        std::string names;  // the entries kept, best first
        std::string told;   // the first thing said, "" when nothing is
    };
    // Put beside the damaged lines below; that it is kept shows that a bad line costs only itself.
    const std::string good = "500 2 2027-01-01 Anna\n";
    const Case cases[] = {
        {"a good table says nothing", good + "400 1 2026-12-31 Bernd Maier\n", "Anna,Bernd Maier,", ""},
        {"blank lines are no entries", "\n" + good + "\n\n", "Anna,", ""},
        {"the last line without its line end", "500 2 2027-01-01 Anna", "Anna,", ""},
        {"hand-edited out of order", "100 1 2026-12-01 C\n" + good + "300 1 2026-12-01 B\n", "Anna,B,C,", ""},
        {"too few parts", good + "400 1 2026-12-31\n", "Anna,", "line 2 skipped: it has fewer than four parts"},
        {"a score that is no number", "4OO 1 2026-12-31 X\n" + good, "Anna,", "line 1 skipped: its score"},
        {"a score of 0", "0 1 2026-12-31 X\n" + good, "Anna,", "line 1 skipped: its score"},
        {"a negative score", "-40 1 2026-12-31 X\n" + good, "Anna,", "line 1 skipped: its score"},
        {"leading zeros", "0400 1 2026-12-31 X\n" + good, "Anna,", "line 1 skipped: its score"},
        {"a score beyond 32 bits", "4294967296 1 2026-12-31 X\n" + good, "Anna,", "line 1 skipped: its score"},
        {"level 0", good + "400 0 2026-12-31 X\n", "Anna,", "line 2 skipped: its level"},
        {"a date in another form", good + "400 1 31.12.2026 X\n", "Anna,", "line 2 skipped: its date"},
        {"month 13", good + "400 1 2026-13-01 X\n", "Anna,", "line 2 skipped: its date"},
        {"a control character in the name", good + "400 1 2026-12-31 X\tY\n", "Anna,", "line 2 skipped: its name"},
        {"a carriage return after the name", good + "400 1 2026-12-31 X\r\n", "Anna,", "line 2 skipped: its name"},
        {"a name too long", good + "400 1 2026-12-31 " + std::string(25, 'x') + "\n", "Anna,",
         "line 2 skipped: its name"},
        {"two spaces before the name", good + "400 1 2026-12-31  X\n", "Anna,", "line 2 skipped: its name"},
        {"binary junk", std::string("\x01\xff\x00junk", 7) + "\n" + good, "Anna,", "line 1 skipped"},
        {"eleven entries keep the best ten",
         "1 1 2026-01-01 k\n" +
             [] {
                 // Adds the scores 100 to 109 under the names a to j. With the 1 for "k" in front
                 // that makes eleven, and the ten that are kept read from j down to a.
                 std::string t;
                 for (int i = 0; i < 10; ++i) t += std::to_string(100 + i) + " 1 2026-01-01 " + char('a' + i) + "\n";
                 return t;
             }(),
         "j,i,h,g,f,e,d,c,b,a,", "1 entries below the tenth place skipped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> told;
        const BestScores table = BestScores::parse(c.text, [&](const std::string& why) { told.push_back(why); });
        std::string names;
        // Commas mark the ends here, because these names can be longer than one letter and contain
        // spaces.
        for (const BestEntry& e : table.entries()) names += e.name + ",";
        EXPECT_EQ(names, c.names);
        if (c.told.empty()) {
            // The streamed message is evaluated only when the check fails, so front() is not
            // called on an empty list.
            EXPECT_TRUE(told.empty()) << told.front();
        } else {
            ASSERT_FALSE(told.empty());
            // rfind with position 0 can match only at the start, so the expectation is a prefix
            // and the message may go on after it.
            EXPECT_EQ(told.front().rfind(c.told, 0), 0u) << told.front();
        }
    }
}

TEST(BestScores, NamesAreCleanedAndARenameToNothingKeepsTheName)
{
    EXPECT_EQ(BestScores::cleanName("  Anna  "), "Anna");
    // The tab is removed and not turned into a space, so the two halves join.
    EXPECT_EQ(BestScores::cleanName("An\tna\r\n"), "Anna");
    EXPECT_EQ(BestScores::cleanName("   "), "");
    EXPECT_EQ(BestScores::cleanName(std::string(30, 'x')), std::string(BestScores::kMaxName, 'x'));
    // Cut inside a run of spaces: the end is trimmed again.
    EXPECT_EQ(BestScores::cleanName(std::string(23, 'x') + "  y"), std::string(23, 'x'));
    EXPECT_EQ(BestScores::cleanName("J\xFCrgen"), "J\xFCrgen");

    BestScores table = tableOf({300});
    table.rename(0, " \t ");
    EXPECT_EQ(table.entries()[0].name, "a");
    table.rename(0, " Zoe ");
    EXPECT_EQ(table.entries()[0].name, "Zoe");
    table.rename(5, "nobody");  // no such place: nothing
    EXPECT_EQ(table.entries().size(), 1u);
    // A game entered without a name that survives cleaning still reads back from the text.
    ASSERT_EQ(table.insert({10, 1, "2027-01-03", " \t "}), 1u);
    // An empty name would leave the stored line with fewer than four parts, and parse() would skip
    // the entry.
    EXPECT_EQ(table.entries()[1].name, "?");
    EXPECT_EQ(BestScores::parse(table.text()).entries(), table.entries());
}

TEST(BestScores, TheOfferedNameComesFromTheLastEntryTheMemberOrTheAccount)
{
    struct Case {
        const char* what;
        std::optional<std::string> last, member;
        std::string realName, login;
        std::string offered;
    };
    // The sources are tried in the order last name, member, real name, login, and one that yields
    // nothing hands over to the next. The real names come in as UTF-8 and the offer is Latin-1: C3
    // BC becomes FC, while the Cyrillic name has no Latin-1 form and gives way to the login.
    const Case cases[] = {
        {"the name given last", "Anna", "anna.b@example.org", "Anna Berg", "anna", "Anna"},
        {"a member's address gives what stands before the @", std::nullopt, "anna.b@example.org", "Anna Berg", "anna",
         "anna.b"},
        {"a member name without @ as it is", std::nullopt, "Tresenkoenig", "Anna Berg", "anna", "Tresenkoenig"},
        {"an address without a name before the @", std::nullopt, "@example.org", "Anna Berg", "anna", "Anna Berg"},
        {"the account's real name", std::nullopt, std::nullopt, "J\xC3\xBCrgen Gro\xC3\x9F", "jg", "J\xFCrgen Gro\xDF"},
        {"a real name Latin-1 cannot hold", std::nullopt, std::nullopt, "\xD0\x90\xD0\xBD\xD0\xBD\xD0\xB0", "anna",
         "anna"},
        {"an empty stored name is passed over", "  ", std::nullopt, "", "anna", "anna"},
        {"nothing at all", std::nullopt, std::nullopt, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(offeredName(c.last, c.member, c.realName, c.login), c.offered);
    }
}

TEST(BestScores, TheTableGoesThroughTheSettingsFileAndBackUnchanged)
{
    ScratchDir dir;
    const std::string path = (dir.path() / "brewco" / "Kruglauf").string();
    // The two entries of 430 points also test that ties keep their order: the later insert goes
    // below the earlier one, and reading the text back must not swap them.
    BestScores table;
    // Names with what the file format must escape: a quote, a backslash, Latin-1 letters.
    for (const BestEntry& e :
         {BestEntry{9120, 12, "2027-01-03", "Anna \"Tresen\" Berg"},
          BestEntry{430, 2, "2026-12-31", "J\xFCrgen Gro\xDF"}, BestEntry{430, 3, "2026-12-30", "back\\slash"}})
        table.insert(e);
    {
        // The inner block destroys the first store and writer, so what follows is read from the
        // file by new objects. The store is declared after the writer it points to and is
        // therefore destroyed before it.
        SettingsWriter file(path, [](const std::string&) {});
        SettingsStore settings(&file);
        ASSERT_TRUE(settings.Open());
        ASSERT_TRUE(settings.WriteString(Settings::kBestScores.name, table.text()));
        // Waits up to ten seconds for the text to be on disk, so that the second writer below
        // finds the finished file.
        ASSERT_TRUE(file.waitUntilWritten(std::chrono::seconds(10)));
    }
    SettingsWriter file(path, [](const std::string&) {});
    SettingsStore settings(&file);
    ASSERT_TRUE(settings.Open());
    const auto text = settings.ReadString(Settings::kBestScores.name);
    ASSERT_TRUE(text);
    std::vector<std::string> told;
    const BestScores back = BestScores::parse(*text, [&](const std::string& why) { told.push_back(why); });
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(back.entries(), table.entries());
    // Ten entries of the longest form still fit what a stored text may hold.
    BestScores longest;
    // Subtracting i gives ten falling scores from 2147483647 to 2147483638, all ten digits long.
    // The highest level and names of 24 characters make up the rest of the longest line.
    for (int i = 0; i < 10; ++i)
        longest.insert({INT32_MAX - i, BestScores::kMaxLevel, "2027-12-31", std::string(24, 'x')});
    EXPECT_LE(longest.text().size(), SettingsStore::kMaxStringBytes);
}

TEST(BestScores, LocalDateIsTheCalendarDay)
{
    // Noon UTC is the same calendar day in every zone of less than twelve hours.
    EXPECT_EQ(localDate(1767441600), "2026-01-03");
    // Exactly 365 days, or 31536000 seconds, after the first time.
    EXPECT_EQ(localDate(1798977600), "2027-01-03");
}

}  // namespace
