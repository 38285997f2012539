// The operator's commands on a small competition, on both back ends: the winners CSV, the draw,
// disqualifying, removing, renaming, deleting and exporting, and the audit of each.
#include <nlohmann/json.hpp>

#include <sstream>
#include <tuple>

#include "StoreFixture.h"
#include "server/Boards.h"
#include "server/Operator.h"
#include "server/Passwords.h"
#include "server/Text.h"

namespace {
// Drives the operator's command line in-process and checks it three ways: the exit status, the CSV
// or JSON it prints, and the store it leaves behind. Each test first fills the database through
// the fixture's store, then lets run() open the same database by its target, so a change made by a
// command shows up in the store. The clock is pinned to midnight UTC at the start of 2026-12-20,
// which is why the audit times below can be compared as fixed text. In these tests status 0 means
// done, 1 a command the present data does not allow, and 2 a command line or setting that is
// refused. Two plain tests at the end check the CSV quoting and the server's address key setting
// without a database.
const int64_t kNow = daysFromCivil(2026, 12, 20) * 86400;

class OperatorTest : public StoreOnBackend {
protected:
    struct Result {
        int status;
        std::string out, err;
    };
    // Runs one command with its output, errors, environment and clock all under the test's
    // control. The arguments are taken by value because the database option is spliced into them.
    Result run(std::vector<std::string> args, const char* addressKey = nullptr)
    {
        // The option goes in behind the command name, which must stay first, so args needs at
        // least one element: {"winners"} becomes {"winners", "--db", target}.
        args.insert(args.begin() + 1, {"--db", db_.target});
        std::ostringstream out, err;
        const int status = runOperatorCommand(
            args,
            [addressKey](const char* name) -> const char* {
                // Other variables read as unset, so nothing from the machine's real environment
                // reaches a test.
                return std::string(name) == "KRUGLAUF_ADDRESS_KEY" ? addressKey : nullptr;
            },
            out, err, [] { return kNow; });
        return {status, out.str(), err.str()};
    }
    // A closing newline adds no empty element, so a CSV with only its heading gives 1 and empty
    // text gives 0.
    std::vector<std::string> lines(const std::string& text)
    {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    // anna 900 (proven), bob 1200 (unproven), "=cem, the 3rd" 500 (proven), all in December.
    void competition()
    {
        // The ids stay in the fixture's members because the tests compare them with audit entries
        // and places. Cem's nickname starts with "=" and holds a comma, so his row exercises both
        // CSV rules at once.
        anna = member("anna");
        bob = member("bob");
        ASSERT_EQ(store->addMember("cem@example.org", "=cem, the 3rd", "h", 100, &cem), Store::AddResult::Added);
        // The scores lie one second apart on 2026-12-18. The CSV prints minutes, so cem's t + 3
        // still reads 00:00.
        const int64_t t = daysFromCivil(2026, 12, 18) * 86400;
        store->setProof(score(anna, 900, t), Proof::Proven);
        store->setProof(score(anna, 300, t + 1), Proof::Proven);
        score(bob, 1200, t + 2);
        store->setProof(score(cem, 500, t + 3), Proof::Proven);
    }
    int64_t anna = 0, bob = 0, cem = 0;
};
}  // namespace

TEST_P(OperatorTest, WinnersAreListedFromTheBoardsAsCsv)
{
    competition();
    const auto proven = run({"winners"});
    ASSERT_EQ(proven.status, 0) << proven.err;
    // Bob's 1200 is the highest score but unproven, so anna leads with 900. Her 300 gives no
    // second row, as a member is listed with the best score only.
    EXPECT_EQ(lines(proven.out),
              (std::vector<std::string>{
                  "place,nickname,email,best,reached_utc,proof,computer_id,play_ms,total_play_ms",
                  "1,anna,anna@example.org,900,2026-12-18 00:00,proven,12345678-1234-5678-0123-456789ABCDEF,0,0",
                  "2,\"'=cem, the 3rd\",cem@example.org,500,2026-12-18 00:00,proven,12345678-1234-5678-0123-456789ABCDEF,0,0",
              }));
    // With unproven scores accepted the order is bob 1200, anna 900, cem 500. The limit of 2 cuts
    // cem, which leaves the heading and two rows.
    const auto all = lines(run({"winners", "--accept-unverified", "--top", "2", "--month", "2026-12"}).out);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1].substr(0, 26), "1,bob,bob@example.org,1200");
    EXPECT_NE(all[1].find(",unproven,"), std::string::npos);
    EXPECT_EQ(lines(run({"winners", "--week", "2026-W50"}).out).size(), 1u);  // the week before: nobody
    const auto audit = store->audit();
    // One entry for each of the three listings, oldest first; the one that found nobody is
    // recorded as well.
    ASSERT_EQ(audit.size(), 3u);
    EXPECT_EQ(audit[0].action, "winners");
    EXPECT_EQ(audit[0].detail, "2 listed, proven only");
    EXPECT_EQ(audit[1].subject, "2026-12");
}

TEST_P(OperatorTest, ADisqualifiedMemberLeavesStandingsAndWinnersUntilReinstated)
{
    competition();
    // The address is matched whatever its case. A missing reason is a bad command line (2), while
    // disqualifying the same member twice is a conflict with the data (1).
    EXPECT_EQ(run({"disqualify", "ANNA@example.org"}).status, 2);  // no reason given
    ASSERT_EQ(run({"disqualify", "ANNA@example.org", "--reason", "two accounts"}).status, 0);
    EXPECT_EQ(run({"disqualify", "anna@example.org", "--reason", "again"}).status, 1);
    EXPECT_EQ(lines(run({"winners"}).out)[1].substr(0, 12), "1,\"'=cem, th");
    // The second argument restricts the board to proven scores. False is the wider board, so being
    // absent from it says more than being absent from the proven one.
    EXPECT_FALSE(store->placeOn(Board{}, false, anna));
    EXPECT_TRUE(store->memberById(anna));  // his data stays
    ASSERT_EQ(run({"reinstate", "anna@example.org"}).status, 0);
    // Place 1 holds on the proven board only; with unproven scores bob's 1200 would stand above
    // her 900.
    EXPECT_EQ(store->placeOn(Board{}, true, anna)->place, 1);

    const auto scores = store->scoresOf(bob, 10);
    ASSERT_EQ(scores.size(), 1u);
    auto c = store->pool().lease();
    // The command wants the score's row id, which is read here straight from the table. Bob has
    // exactly one score, so the first row is the right one.
    const int64_t bobScore = c->exec("SELECT id FROM scores WHERE member_id = ?1", {bob}).rows.at(0).integer(0);
    EXPECT_EQ(run({"remove-score", std::to_string(bobScore)}).status, 2);
    ASSERT_EQ(run({"remove-score", std::to_string(bobScore), "--reason", "impossible in 3 s"}).status, 0);
    EXPECT_EQ(run({"remove-score", std::to_string(bobScore), "--reason", "again"}).status, 1);
    // It was his only score, so removing it takes him off the board altogether.
    EXPECT_FALSE(store->placeOn(Board{}, false, bob));

    const auto audit = lines(run({"audit"}).out);
    // The heading and four entries: the refused attempts, whether they ended in 1 or 2, left none.
    ASSERT_EQ(audit.size(), 5u);
    EXPECT_EQ(audit[1], "1,2026-12-20 00:00,disqualify," + std::to_string(anna) + ",anna@example.org,,two accounts");
    // The detail holds a comma and is therefore quoted. It counts 1 listed because anna was
    // disqualified at that moment and bob is unproven.
    EXPECT_EQ(audit[2], "2,2026-12-20 00:00,winners,,all time,\"1 listed, proven only\",");
    EXPECT_EQ(audit[3], "3,2026-12-20 00:00,reinstate," + std::to_string(anna) + ",anna@example.org,,");
    EXPECT_EQ(audit[4], "4,2026-12-20 00:00,remove-score," + std::to_string(bob) + ",bob@example.org,score " +
                            std::to_string(bobScore) + ",impossible in 3 s");
}

TEST_P(OperatorTest, RenameRefusesTakenAndConfusableNicknames)
{
    competition();
    // Status 1 is a well-formed nickname that collides with bob's, 2 one that is no valid nickname
    // at all. The Cyrillic literal is split because the "b" after \xBE would otherwise be read as
    // another hex digit of the escape.
    const struct {
        const char* nickname;
        int status;
    } cases[] = {
        {"Bob", 1},               // the same after case folding
        {"b\xD0\xBE" "b", 1},     // Cyrillic o
        {"An\xE2\x80\x8Bna", 2},  // zero-width space
        {"A", 2},
        {"Anna Lena", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run({"rename", "anna@example.org", c.nickname}).status, c.status) << c.nickname;
    EXPECT_EQ(store->memberById(anna)->nickname, "Anna Lena");
    // The old name is still "anna", which shows that the refused attempts before it changed
    // nothing.
    EXPECT_EQ(store->audit().back().detail, "from \"anna\" to \"Anna Lena\"");
    EXPECT_EQ(run({"rename", "nobody@example.org", "Whoever"}).status, 1);
}

TEST_P(OperatorTest, ADeletedMemberLeavesNoAddressAndTheExportHoldsEverything)
{
    competition();
    store->createSession("session-hash", anna, kNow + 100);
    // She appears once as sender and once as recipient. The export counts only the one she sent,
    // but deleting her has to clear her address from both rows.
    store->recordGameSend("anna@example.org", "friend@example.org", 1, kNow);
    store->recordGameSend("other@example.org", "anna@example.org", 1, kNow);
    // This mail goes to a friend, yet names her in subject and body, so it must disappear with her
    // just as the mail addressed to her does.
    store->queueMail("game", "friend@example.org", "anna@example.org sends you the game", "from anna@example.org", kNow);
    store->queueMail("reset", "anna@example.org", "Your password", "Hello", kNow);
    store->queueMail("reset", "bob@example.org", "Your password", "Hello", kNow);
    ASSERT_EQ(run({"disqualify", "anna@example.org", "--reason", "cheat"}).status, 0);

    const auto exported = run({"export-member", "anna@example.org"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    const auto json = nlohmann::json::parse(exported.out);
    EXPECT_EQ(json["member"]["email"], "anna@example.org");
    EXPECT_EQ(json["scores"].size(), 2u);
    EXPECT_EQ(json["sessions"].size(), 1u);
    EXPECT_EQ(json["games_sent"].size(), 1u);
    EXPECT_EQ(json["mails"].size(), 1u);
    EXPECT_EQ(json["audit"].size(), 1u);
    EXPECT_EQ(exported.out.find("hash-anna"), std::string::npos);  // never the password hash

    ASSERT_EQ(run({"delete-member", "anna@example.org"}).status, 0);
    EXPECT_EQ(run({"delete-member", "anna@example.org"}).status, 1);
    EXPECT_FALSE(store->memberById(anna));
    auto c = store->pool().lease();
    // Searches the cells of these tables for the start of her address, with null cells read as
    // empty text. A new table that can hold an address belongs in this list.
    for (const char* table : {"members", "scores", "sessions", "password_resets", "best_scores", "game_sends", "outbox", "audit"}) {
        const auto rows = c->exec(std::string("SELECT * FROM ") + table);
        for (const auto& row : rows.rows)
            for (const auto& cell : row.columns) EXPECT_EQ(cell.value_or("").find("anna@"), std::string::npos) << table;
    }
    EXPECT_EQ(c->exec("SELECT COUNT(*) FROM outbox").rows.at(0).integer(0), 1);  // bob's mail stays
    const auto audit = store->audit();
    EXPECT_EQ(audit.back().action, "delete-member");
    EXPECT_EQ(audit.back().memberId, std::optional<int64_t>(anna));
    // A keyed hash: not what a list of addresses hashed without the key would give.
    EXPECT_EQ(audit.back().subject, store->addressHash("anna@example.org", ""));
    EXPECT_EQ(audit.back().subject.rfind("blake2b:", 0), 0u);
    EXPECT_EQ(audit.back().subject.find(sha256Hex("anna@example.org")), std::string::npos);
    // The front entry is the earlier disqualification. Its address was replaced by the same hash,
    // so the two entries can still be seen to concern one member.
    EXPECT_EQ(audit.front().subject, audit.back().subject);
    EXPECT_EQ(lines(run({"winners"}).out).size(), 2u);  // only cem is left on the proven board

    // With the operator's own key, and never with a malformed one.
    const std::string key(64, 'b');
    // A malformed key stops the command before anything is deleted, so bob is still there for the
    // attempt that follows.
    EXPECT_EQ(run({"delete-member", "bob@example.org"}, "not-a-key").status, 2);
    EXPECT_TRUE(store->memberByEmail("bob@example.org"));
    ASSERT_EQ(run({"delete-member", "bob@example.org"}, key.c_str()).status, 0);
    EXPECT_EQ(store->audit().back().subject, store->addressHash("bob@example.org", key));
}

TEST_P(OperatorTest, TheDrawIsReproducibleFromItsSeed)
{
    competition();
    std::vector<int64_t> extra;
    for (int i = 0; i < 8; ++i) {
        extra.push_back(member("p" + std::to_string(i)));
        // Scores of 100 to 107 make these eight eligible for an open draw but keep them below the
        // minimum of 500 used further down.
        store->setProof(score(extra.back(), 100 + i, daysFromCivil(2026, 12, 19) * 86400), Proof::Proven);
    }
    const auto first = run({"draw", "--winners", "3", "--seed", "lottery 2026-12-24 4 8 15"});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(run({"draw", "--winners", "3", "--seed", "lottery 2026-12-24 4 8 15"}).out, first.out);
    EXPECT_NE(run({"draw", "--winners", "3", "--seed", "another seed"}).out, first.out);
    // The order is the published rule: SHA-256 of "seed:member", lowest first, among the eligible.
    std::vector<int64_t> eligible{anna, cem};
    eligible.insert(eligible.end(), extra.begin(), extra.end());
    // Bob is left out as unproven, which leaves anna, cem and the eight: the 10 eligible that the
    // audit names.
    const auto order = drawOrder("lottery 2026-12-24 4 8 15", eligible);
    const auto rows = lines(first.out);
    ASSERT_EQ(rows.size(), 4u);
    // Compares place and member id, the text up to the second comma. Searching from index 2 skips
    // the first comma, which works because the places have one digit.
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(rows[i + 1].substr(0, rows[i + 1].find(',', 2)), std::to_string(i + 1) + "," + std::to_string(order[i]));
    const auto audit = store->audit().front();
    EXPECT_EQ(audit.action, "draw");
    EXPECT_NE(audit.detail.find("seed \"lottery 2026-12-24 4 8 15\", 10 eligible"), std::string::npos) << audit.detail;
    // --min-score narrows, unproven bob counts only when asked for.
    EXPECT_EQ(lines(run({"draw", "--winners", "5", "--seed", "s", "--min-score", "500"}).out).size(), 3u);
    EXPECT_EQ(lines(run({"draw", "--winners", "5", "--seed", "s", "--min-score", "500", "--accept-unverified"}).out).size(),
              4u);
}

TEST_P(OperatorTest, BadCommandLinesAreRefusedWithoutTouchingAnything)
{
    competition();
    // One mistake in each: a number out of range, a month that does not exist, two periods at
    // once, an unknown option, a missing or surplus argument, text where a number belongs.
    const std::vector<std::vector<std::string>> cases = {
        {"winners", "--top", "0"},
        {"winners", "--month", "2026-13"},
        {"winners", "--month", "2026-12", "--week", "2026-W51"},
        {"winners", "--frobnicate"},
        {"rename", "anna@example.org"},
        {"draw", "--seed", "s"},
        {"draw", "--winners", "2"},
        {"draw", "--winners", "x", "--seed", "s"},
        {"remove-score", "abc", "--reason", "r"},
        {"export-member", "anna@example.org", "extra"},
    };
    for (const auto& c : cases) EXPECT_EQ(run(c).status, 2) << c[0] << " " << (c.size() > 1 ? c[1] : "");
    // Even a listing is audited when it runs, so an empty audit shows that none of these got that
    // far.
    EXPECT_TRUE(store->audit().empty());
}

INSTANTIATE_TEST_SUITE_P(Backends, OperatorTest, ::testing::Values(Backend::Sqlite, Backend::Postgres), backendName);

TEST(OperatorCsv, CellsAreQuotedAndNeverFormulas)
{
    // A cell starting with =, +, - or @ gets an apostrophe in front, so a spreadsheet shows it as
    // text. Commas, quotes and line breaks put the cell in quotes, with inner quotes doubled.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"plain", "plain"}, {"a,b", "\"a,b\""}, {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"=1+1", "'=1+1"},  {"+49", "'+49"},    {"-2", "'-2"},
        {"@sum", "'@sum"},  {"line\nbreak", "\"line\nbreak\""}, {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(csvCell(c.in), c.out) << c.in;
}

TEST(AddressKeySetting, TheServerTakesOnlyAWellFormedKey)
{
    const std::string key = std::string(60, '0') + "beef";
    // Each case gives the variable's value, whether the options parse, and the key kept. Unset and
    // empty both parse and keep no key; four digits are too short and are refused.
    for (const auto& [value, ok, kept] : std::vector<std::tuple<const char*, bool, std::string>>{
             {nullptr, true, ""}, {"", true, ""}, {key.c_str(), true, key}, {"0123", false, ""}}) {
        ServerOptions o;
        std::string error;
        const bool parsed = parseServerOptions(
            {}, [value](const char* name) -> const char* { return std::string(name) == "KRUGLAUF_ADDRESS_KEY" ? value : nullptr; },
            o, error);
        EXPECT_EQ(parsed, ok) << (value ? value : "unset");
        // The expectation macros are built to stand in an unbraced if, so the else belongs to the
        // parsed check.
        if (parsed) EXPECT_EQ(o.settings.addressKey, kept);
        else EXPECT_NE(error.find("KRUGLAUF_ADDRESS_KEY"), std::string::npos);
    }
}

