// The store on both back ends: migrations, members, standings with ties and ranges, sessions,
// resets, the once-a-day send record and the outbox.
#include <sodium.h>

#include "StoreFixture.h"
#include "server/Boards.h"
#include "server/Mailer.h"
#include "server/Passwords.h"
#include "server/Text.h"

namespace {
using StoreTest = StoreOnBackend;

// Flattens a page of standings to "nickname:best" strings, so one comparison checks members,
// scores and order together, and a failure prints readable text. Place and time are left out, so
// the tests look at `place` and `reachedAt` on the rows themselves.
std::vector<std::string> names(const std::vector<StandingRow>& rows)
{
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.nickname + ":" + std::to_string(r.best));
    return out;
}
}  // namespace

TEST_P(StoreTest, MigrationsRunOnceAndRefuseANewerSchema)
{
    EXPECT_EQ(store->schemaVersion(), Store::latestSchemaVersion());
    store->migrate();  // a second start changes nothing
    EXPECT_EQ(store->schemaVersion(), Store::latestSchemaVersion());
    const int64_t id = member("anna");
    // A second Store with its own pool opens the same database while the first is still open. That
    // stands in for a restarted server: its migrate() finds the schema already current and has to
    // leave the data alone.
    Store again(std::shared_ptr<Database>(openDatabase(db_.target)), 2);
    again.migrate();
    EXPECT_TRUE(again.memberById(id));  // data survives a restart
    {
        // The inner block ends the lease before migrate() is called on the other Store.
        auto c = store->pool().lease();
        // A row one above the latest known version makes the database look as if a newer program
        // had already migrated it. migrate() must then throw instead of working on a schema it
        // does not know.
        c->exec("INSERT INTO schema_migrations (version, applied_at) VALUES (?1, 0)",
                {int64_t{Store::latestSchemaVersion() + 1}});
    }
    EXPECT_THROW(again.migrate(), DbError);
}

TEST_P(StoreTest, MembersAreUniqueByAddressAndNickname)
{
    int64_t id = 0;
    ASSERT_EQ(store->addMember("anna@example.org", "Anna", "h1", 100, &id), Store::AddResult::Added);
    // Each refused call repeats just one of the two unique values, the address here and the
    // nickname in the next, so the result has to name the one that clashed.
    EXPECT_EQ(store->addMember("anna@example.org", "Other", "h2", 101), Store::AddResult::EmailTaken);
    EXPECT_EQ(store->addMember("bob@example.org", "Anna", "h3", 102), Store::AddResult::NicknameTaken);
    const auto m = store->memberByEmail("anna@example.org");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->id, id);
    EXPECT_EQ(m->nickname, "Anna");
    EXPECT_EQ(m->passwordHash, "h1");
    // The call refused for its nickname must leave no half-made member behind, so its address,
    // which was free, is still unknown.
    EXPECT_FALSE(store->memberByEmail("bob@example.org"));
    store->setPasswordHash(id, "h9");
    EXPECT_EQ(store->memberById(id)->passwordHash, "h9");
}

TEST_P(StoreTest, ValuesThatLookLikeSqlAreStoredAsText)
{
    // Pasted into a statement, the quote would end the text literal and the rest would drop the
    // table. It has to come back unchanged, and the lookup by address below shows that the members
    // table still answers.
    const std::string nasty = "x'); DROP TABLE members; --";
    int64_t id = 0;
    ASSERT_EQ(store->addMember("q@example.org", nasty, "h", 1, &id), Store::AddResult::Added);
    EXPECT_EQ(store->memberById(id)->nickname, nasty);
    EXPECT_TRUE(store->memberByEmail("q@example.org"));
}

TEST_P(StoreTest, StandingsTakeTheBestPerMemberAndBreakTiesByTime)
{
    const int64_t anna = member("anna"), bob = member("bob"), cem = member("cem"), dora = member("dora");
    // The two ranges are used for their start times, so each score below lands in a month by a
    // small offset from its first second.
    const TimeRange dec = *monthRange("2026-12"), jan = *monthRange("2027-01");
    score(anna, 500, dec.from + 1000);
    score(anna, 900, jan.from + 2000);
    score(bob, 900, dec.from + 1500);  // reached 900 before anna did
    score(cem, 300, dec.from + 1200);
    score(bob, 100, jan.from + 2500);
    (void)dora;                        // no score: not listed
    const auto all = store->boardPage(Board{}, false, 0, 10);
    // Over all time Anna's best is 900 from January, and Bob's is 900 from December; his later 100
    // does not replace it. The tie goes to the one who reached the score first, so Bob is first,
    // Anna second and Cem third with 300.
    EXPECT_EQ(names(all), (std::vector<std::string>{"bob:900", "anna:900", "cem:300"}));
    EXPECT_EQ(all[0].place, 1);
    EXPECT_EQ(all[0].reachedAt, dec.from + 1500);
    EXPECT_EQ(all[2].place, 3);
    EXPECT_EQ(names(store->boardPage(Board{}, false, 0, 2)).size(), 2u);
    // A month counts only its own scores: in December anna's best was 500.
    EXPECT_EQ(names(store->boardPage(*parseBoard("2026-12"), false, 0, 10)), (std::vector<std::string>{"bob:900", "anna:500", "cem:300"}));
    // In January Bob has just his 100, so Anna's 900 leads, and Cem, who has no score that month,
    // is not listed. February has no scores and gives an empty page, not an error.
    EXPECT_EQ(names(store->boardPage(*parseBoard("2027-01"), false, 0, 10)), (std::vector<std::string>{"anna:900", "bob:100"}));
    EXPECT_TRUE(store->boardPage(*parseBoard("2027-02"), false, 0, 10).empty());

    // placeOn has to agree with the order boardPage gives: Anna is second because of the tie with
    // Bob. A member without a score, as Dora below, has no place at all, which is an empty result
    // and not a last place.
    const auto annaPlace = store->placeOn(Board{}, false, anna);
    ASSERT_TRUE(annaPlace);
    EXPECT_EQ(annaPlace->place, 2);
    EXPECT_EQ(annaPlace->best, 900);
    EXPECT_EQ(store->placeOn(Board{}, false, cem)->place, 3);
    EXPECT_EQ(store->placeOn(*parseBoard("2027-01"), false, bob)->place, 2);
    EXPECT_FALSE(store->placeOn(Board{}, false, dora));

    // Unlike the standings, scoresOf lists a member's games one by one, so Anna's 500 is still
    // there beside her 900.
    const auto mine = store->scoresOf(anna, 10);
    ASSERT_EQ(mine.size(), 2u);
    EXPECT_EQ(mine[0].score, 900);
    EXPECT_EQ(mine[1].score, 500);
    EXPECT_EQ(store->scoreCount(anna), 2);
}

TEST_P(StoreTest, AGameRegisteredTwiceIsStoredOnce)
{
    const int64_t anna = member("anna"), bob = member("bob");
    ScoreRecord first;
    first.memberId = anna;
    first.score = 700;
    first.computerId = "12345678-1234-5678-0123-456789ABCDEF";
    first.playTimeMs = 61000;
    first.totalPlayTimeMs = 250000;
    first.createdAt = 10;
    const int64_t id = store->addScore(first);
    struct Case {
        const char* what;
        // A plain function pointer can hold only lambdas without captures, so Bob's id is passed
        // in as `other` instead of being captured.
        void (*change)(ScoreRecord&, int64_t other);
        bool same;
    };
    // The first row changes the time, system and speed together and must still count as the same
    // game. Each other row changes a single field, the member, score, play time, total play time
    // or computer, and that alone must make it a different game.
    const Case cases[] = {
        {"sent again later from another system line", [](ScoreRecord& r, int64_t) { r.createdAt = 99, r.system = "x", r.speed = 3; }, true},
        {"another member", [](ScoreRecord& r, int64_t other) { r.memberId = other; }, false},
        {"another score", [](ScoreRecord& r, int64_t) { r.score = 701; }, false},
        {"another game's play time", [](ScoreRecord& r, int64_t) { r.playTimeMs = 61040; }, false},
        {"another total play time", [](ScoreRecord& r, int64_t) { r.totalPlayTimeMs = 250040; }, false},
        {"another computer", [](ScoreRecord& r, int64_t) { r.computerId = "87654321-1234-5678-0123-456789ABCDEF"; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts again from `first`, so it differs from the stored game by its own
        // change and not by those of earlier rows.
        ScoreRecord again = first;
        c.change(again, bob);
        // The counts of both members are added up because the "another member" row is stored under
        // Bob. A repeated game leaves the sum as it was; a different one raises it by one.
        const int64_t before = store->scoreCount(anna) + store->scoreCount(bob);
        const int64_t got = store->addScore(again);
        EXPECT_EQ(got == id, c.same);
        EXPECT_EQ(store->scoreCount(anna) + store->scoreCount(bob), before + (c.same ? 0 : 1));
        EXPECT_EQ(store->addScore(again), got);  // and each of those once
    }
    EXPECT_EQ(store->scoresOf(anna, 10).at(0).createdAt, 10);  // the first registration kept
}

TEST_P(StoreTest, SessionsAndResetsExpireAndResetsWorkOnce)
{
    const int64_t anna = member("anna");
    store->createSession("s1", anna, 1000);
    // Expiry is exclusive: a session that ends at 1000 is good at 999 and refused at 1000 itself.
    EXPECT_EQ(store->sessionMember("s1", 999), std::optional<int64_t>(anna));
    EXPECT_FALSE(store->sessionMember("s1", 1000));
    EXPECT_FALSE(store->sessionMember("s2", 0));
    store->deleteSession("s1");
    // Asking at time 0, long before the expiry at 1000, means that only the deletion can explain
    // the empty result.
    EXPECT_FALSE(store->sessionMember("s1", 0));

    store->createReset("r1", anna, 500);
    // resetMember only looks the token up, so takeReset can still use it afterwards. takeReset
    // uses it up, and the second call gets nothing although the token would run until 500.
    EXPECT_EQ(store->resetMember("r1", 100), std::optional<int64_t>(anna));
    EXPECT_EQ(store->takeReset("r1", 100), std::optional<int64_t>(anna));
    EXPECT_FALSE(store->takeReset("r1", 100));  // used up
    store->createReset("r2", anna, 500);
    EXPECT_FALSE(store->takeReset("r2", 500));  // expired
    store->prune(600);
    // Time 0 lies before the expiry at 500, so an empty result shows that prune(600) removed the
    // row, not that the token was judged expired.
    EXPECT_FALSE(store->resetMember("r2", 0));
}

TEST_P(StoreTest, AGameIsSentToAFriendOnceADayPerSender)
{
    // Sender, friend and day together make a send unique. The last argument, the time, does not
    // count: the second call differs from the first only there and is refused.
    EXPECT_TRUE(store->recordGameSend("a@x.de", "f@x.de", 20000, 1));
    EXPECT_FALSE(store->recordGameSend("a@x.de", "f@x.de", 20000, 2));
    EXPECT_TRUE(store->recordGameSend("b@x.de", "f@x.de", 20000, 3));  // another sender
    EXPECT_TRUE(store->recordGameSend("a@x.de", "g@x.de", 20000, 4));  // another friend
    EXPECT_TRUE(store->recordGameSend("a@x.de", "f@x.de", 20001, 5));  // the next day
}

TEST_P(StoreTest, OutboxClaimsEachMailOnceUntilItsHoldEnds)
{
    const int64_t first = store->queueMail("game", "f@x.de", "Subject 1", "Body 1", 100);
    const int64_t second = store->queueMail("reset", "g@x.de", "Subject 2", "Body 2", 100);
    EXPECT_EQ(store->pendingMailCount(), 2);
    // Claiming at 100 with a hold of 60 keeps both mails back until 160, so the claim at 120 gets
    // nothing. The claim itself counts the attempt, which is why `attempts` is already 1 before
    // anything has been sent.
    const auto claimed = store->claimMail(100, 60, 10);
    ASSERT_EQ(claimed.size(), 2u);
    EXPECT_EQ(claimed[0].id, first);
    EXPECT_EQ(claimed[0].recipient, "f@x.de");
    EXPECT_EQ(claimed[0].attempts, 1);
    EXPECT_TRUE(store->claimMail(120, 60, 10).empty());  // held by the first claim
    store->markMailSent(first, 130);
    // A failed mail stays pending and gets a new earliest time, here 200. The claim at 199 is
    // therefore empty, and the one at 200 returns it with `attempts` at 2.
    store->markMailFailed(second, "relay down", 200);
    EXPECT_EQ(store->pendingMailCount(), 1);
    EXPECT_TRUE(store->claimMail(199, 60, 10).empty());
    const auto retry = store->claimMail(200, 60, 10);
    ASSERT_EQ(retry.size(), 1u);
    EXPECT_EQ(retry[0].id, second);
    EXPECT_EQ(retry[0].attempts, 2);
    // The outbox still lists the sent mail, in the order of queueing, so the first entry is the
    // sent one and the second the one being retried.
    const auto box = store->outbox(10);
    ASSERT_EQ(box.size(), 2u);
    EXPECT_TRUE(box[0].sent);
    EXPECT_FALSE(box[1].sent);
    EXPECT_EQ(box[1].kind, "reset");
}

// Runs each StoreTest once per back end, with backendName giving the suffix of the test's name.
// The TEST_P tests further down are included as well, since googletest expands the suite only when
// it registers the parameterized tests at start.
INSTANTIATE_TEST_SUITE_P(Backends, StoreTest, ::testing::Values(Backend::Sqlite, Backend::Postgres), backendName);

TEST(SqliteFile, ANewDatabaseAndItsLogAreReadableByTheirOwnerOnly)
{
    TestDatabase db;
    std::string why;
    ASSERT_TRUE(db.open(Backend::Sqlite, why)) << why;
    Store store(std::shared_ptr<Database>(openDatabase(db.target)), 1);
    store.migrate();
    // The write gives SQLite's write-ahead log something to hold. `store` must stay open during
    // the checks, because SQLite normally deletes the "-wal" file when the last connection closes.
    store.addMember("anna@example.org", "Anna", "h", 1);
    for (const std::string& file : {db.target, db.target + "-wal"}) {
        ASSERT_TRUE(std::filesystem::exists(file)) << file;
        const auto perms = std::filesystem::status(file).permissions();
        // Masks out the owner's bits, so the check fails on any right for group or others and
        // leaves the owner's own rights open.
        EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
                  std::filesystem::perms::none)
            << file;
    }
}

TEST_P(StoreTest, PruningKeepsOnlyWhatIsStillNeeded)
{
    const int64_t anna = member("anna");
    // `now` is 100 days in seconds, so every age below, up to 31 days, gives a positive time.
    const int64_t day = 86400, now = 100 * day;
    store->createSession("old", anna, now - 1);
    store->createSession("live", anna, now + 60);
    store->createReset("used", anna, now + 60);
    ASSERT_TRUE(store->takeReset("used", now));
    store->createReset("open", anna, now + 60);
    store->recordGameSend("anna@example.org", "old@example.org", 60, now - 31 * day);
    store->recordGameSend("anna@example.org", "new@example.org", 99, now - day);
    // A mail sent 8 days ago goes and one sent 2 days ago stays. With the unsent one, which stays
    // despite its 20 days, two are left for the outbox check below.
    const int64_t oldMail = store->queueMail("game", "x@example.org", "s", "b", now - 9 * day);
    const int64_t newMail = store->queueMail("game", "y@example.org", "s", "b", now - 2 * day);
    store->queueMail("game", "z@example.org", "s", "b", now - 20 * day);  // never sent: kept
    store->markMailSent(oldMail, now - 8 * day);
    store->markMailSent(newMail, now - 2 * day);
    store->createDoNotMailLink("link", addressKey("x@example.org"), now - 1);
    store->createAddressLink("stale", anna, "anna@example.org", now - 1);
    store->createAddressLink("fresh", anna, "anna@example.org", now + 60);
    store->prune(now);
    // The session ran until now - 1, so at now - 10 it would still be valid if its row existed;
    // the empty result proves the deletion.
    EXPECT_FALSE(store->sessionMember("old", now - 10));
    EXPECT_TRUE(store->sessionMember("live", now));
    EXPECT_TRUE(store->resetMember("open", now));
    auto c = store->pool().lease();
    // The one row left is "open". The used reset is gone although it had not yet expired.
    EXPECT_EQ(c->exec("SELECT COUNT(*) FROM password_resets").rows.at(0).integer(0), 1);
    EXPECT_EQ(c->exec("SELECT recipient FROM game_sends").rows.size(), 1u);
    EXPECT_EQ(store->outbox(10).size(), 2u);
    EXPECT_FALSE(store->takeDoNotMailLink("link", now));
    EXPECT_EQ(c->exec("SELECT token_hash FROM address_links").rows.at(0).text(0), "fresh");
    EXPECT_EQ(c->exec("SELECT COUNT(*) FROM address_links").rows.at(0).integer(0), 1);
}

// An address link confirms its member once, before it expires, and never takes another member's
// address; confirming ranks the scores he registered while he waited.
TEST_P(StoreTest, AnAddressLinkConfirmsOnceAndNeverTakesAnotherMembersAddress)
{
    // The last argument adds Anna as not yet confirmed. Her score below is stored all the same,
    // but she gets no place until she confirms.
    int64_t anna = 0;
    ASSERT_EQ(store->addMember("anna@example.org", "Anna", "h", 100, &anna, false), Store::AddResult::Added);
    const int64_t bob = member("bob");
    EXPECT_FALSE(store->memberById(anna)->confirmed);
    EXPECT_TRUE(store->memberById(bob)->confirmed);  // the operator's members count as confirmed
    score(anna, 700, 200);
    EXPECT_FALSE(store->placeOn(Board{}, false, anna));

    // The link expires at 300 and is taken at exactly 300, which is already too late.
    store->createAddressLink("late", anna, "anna@example.org", 300);
    EXPECT_EQ(store->takeAddressLink("late", 300), Store::ConfirmResult::NoLink);
    store->createAddressLink("own", anna, "anna@example.org", 1000);
    // Looking up whose link it is does not use it up, so it can still be taken below.
    EXPECT_EQ(store->addressLinkMember("own", 500), anna);
    int64_t who = 0;
    // The link carries the address Anna already has, so the result is Confirmed; AddressChanged is
    // kept for a link with a different address, as "new" below.
    EXPECT_EQ(store->takeAddressLink("own", 500, &who), Store::ConfirmResult::Confirmed);
    EXPECT_EQ(who, anna);
    EXPECT_EQ(store->takeAddressLink("own", 500), Store::ConfirmResult::NoLink);
    EXPECT_TRUE(store->memberById(anna)->confirmed);
    EXPECT_EQ(store->placeOn(Board{}, false, anna)->best, 700);

    store->createAddressLink("new", anna, "anna@new.example", 1000);
    // A link to an address that belongs to someone else can be made; the clash is found when the
    // link is taken. Bob keeps his address, and Anna's other link still works afterwards.
    store->createAddressLink("bobs", anna, "bob@example.org", 1000);
    EXPECT_EQ(store->takeAddressLink("bobs", 500), Store::ConfirmResult::AddressTaken);
    EXPECT_EQ(store->memberByEmail("bob@example.org")->id, bob);
    EXPECT_EQ(store->takeAddressLink("new", 500), Store::ConfirmResult::AddressChanged);
    EXPECT_EQ(store->memberByEmail("anna@new.example")->id, anna);
    EXPECT_FALSE(store->memberByEmail("anna@example.org"));
    EXPECT_EQ(store->scoreCount(anna), 1);

    // Deleting him takes his open links and the mails with them.
    store->createAddressLink("open", anna, "anna@third.example", 1000);
    // The last argument ties the mail to Anna. Its recipient is not her current address, so
    // deleting her has to find the mail by member and not by address.
    store->queueMail("confirm", "anna@fourth.example", "s", "b", 500, anna);
    // deleteMember is given a keyed hash of the address, not the address itself. It is made from
    // the one Anna has after the change above.
    ASSERT_TRUE(store->deleteMember(anna, store->addressHash("anna@new.example", "")));
    EXPECT_FALSE(store->addressLinkMember("open", 500));
    for (const auto& m : store->outbox(10)) EXPECT_NE(m.recipient, "anna@fourth.example");
}

TEST_P(StoreTest, AMemberRenamesHimselfAtMostOnceADay)
{
    const int64_t anna = member("anna");
    member("bob");
    const int64_t day = 86400;
    // The standings test shows that a member made as "bob" has the nickname "bob", so the refusal
    // of "Bob" means that renaming compares nicknames without regard to case. The refused try does
    // not start the waiting time: the next rename, at the same moment, succeeds.
    EXPECT_EQ(store->renameMember(anna, "Bob", 10 * day, day), Store::RenameResult::NicknameTaken);
    EXPECT_EQ(store->renameMember(anna, "Annabel", 10 * day, day), Store::RenameResult::Renamed);
    EXPECT_EQ(store->memberById(anna)->nicknameChangedAt, 10 * day);
    // Renamed at 10 days with a wait of one day, she is one second too early at 11 * day - 1 and
    // may rename again at exactly 11 * day.
    EXPECT_EQ(store->renameMember(anna, "Anne", 11 * day - 1, day), Store::RenameResult::TooSoon);
    EXPECT_EQ(store->memberById(anna)->nickname, "Annabel");
    EXPECT_EQ(store->renameMember(anna, "Anne", 11 * day, day), Store::RenameResult::Renamed);
    // The operator's renames do not wait, nor count.
    EXPECT_EQ(store->renameMember(anna, "Ann", 11 * day, 0), Store::RenameResult::Renamed);
    EXPECT_EQ(store->memberById(anna)->nicknameChangedAt, 11 * day);
}

TEST_P(StoreTest, AMailsLinksAreMadeWhenItIsSent)
{
    const int64_t anna = member("anna");
    // The queued body holds slots, not links, and names the member they are for. The last check of
    // this test shows that no token gets into the stored mail even after it has been built for
    // sending.
    store->queueMail("reset", "anna@example.org", "s", std::string("Here: ") + kResetLinkSlot + "\nNo more: " + kDoNotMailSlot,
                     1000, anna);
    const auto due = store->claimMail(1000, 60, 10);
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0].linkMember, anna);
    MailSettings settings;
    settings.baseUrl = "https://scores.test";
    Mailer mailer(*store, settings, [] { return int64_t{1000}; }, [](const std::string&) {});
    // Building the same claimed mail twice is what a repeated sending does. The first body's links
    // are used below, so making the second set of tokens must not cancel the first.
    const std::string first = mailer.bodyToSend(due[0], 1000), second = mailer.bodyToSend(due[0], 1000);
    EXPECT_NE(first, second);  // each sending its own tokens
    const size_t reset = first.find("https://scores.test/reset?token=");
    ASSERT_NE(reset, std::string::npos);
    EXPECT_EQ(store->resetMember(tokenHash(first.substr(reset + 32, 64)), 1000), std::optional<int64_t>(anna));
    const size_t stop = first.find("https://scores.test/do-not-mail?token=");
    ASSERT_NE(stop, std::string::npos);
    EXPECT_FALSE(store->isDoNotMail(addressKey("anna@example.org")));
    // Here the prefix is 38 characters long. Having the link made does not block the address, as
    // the line above checks; taking the link does, and for Anna's address alone.
    EXPECT_TRUE(store->takeDoNotMailLink(tokenHash(first.substr(stop + 38, 64)), 1001));
    EXPECT_TRUE(store->isDoNotMail(addressKey("anna@example.org")));
    EXPECT_FALSE(store->isDoNotMail(addressKey("bob@example.org")));
    EXPECT_EQ(store->outbox(1).at(0).body.find("token="), std::string::npos);
}

// The audit's address hash is keyed: by the operator's key when set, else by one this database
// made for itself; without the key, hashing a list of addresses finds nobody.
TEST_P(StoreTest, AddressHashesAreKeyed)
{
    const std::string key = std::string(32, 'a') + std::string(32, '0');
    unsigned char expected[32];
    // Computes the expected hash directly with libsodium, so the store is not checked against
    // itself. The address goes in as its 16 characters without the closing zero, and the key as
    // its 64 characters of text, not decoded from hex to 32 bytes.
    crypto_generichash(expected, sizeof expected, reinterpret_cast<const unsigned char*>("anna@example.org"), 16,
                       reinterpret_cast<const unsigned char*>(key.data()), key.size());
    std::string hex = "blake2b:";
    // Writes each byte as two lower-case hex digits, the high half first: 0x5e becomes "5e".
    for (unsigned char b : expected) hex += "0123456789abcdef"[b >> 4], hex += "0123456789abcdef"[b & 15];
    EXPECT_EQ(store->addressHash("anna@example.org", key), hex);

    const std::string own = store->addressHash("anna@example.org", "");
    EXPECT_EQ(store->addressHash("anna@example.org", ""), own);  // its key is made once
    EXPECT_NE(own, hex);
    EXPECT_NE(store->addressHash("bob@example.org", ""), own);
    // The plain SHA-256 of the address must not appear in the result, since anyone with a list of
    // addresses could compute that without a key.
    EXPECT_EQ(own.find(sha256Hex("anna@example.org")), std::string::npos);
    Store other(std::shared_ptr<Database>(openDatabase(db_.target)), 1);
    EXPECT_EQ(other.addressHash("anna@example.org", ""), own);  // the key is the database's, not the process's

    // A key is exactly 64 hex digits in either case: 63 or 65 characters are refused, and so is a
    // "g" in the last of 64 places.
    for (const auto& [text, ok] : std::vector<std::pair<std::string, bool>>{
             {key, true}, {std::string(64, 'F'), true}, {key.substr(1), false}, {key + "0", false},
             {std::string(63, '0') + "g", false}, {"", false}})
        EXPECT_EQ(Store::isAddressKey(text), ok) << text;
}

