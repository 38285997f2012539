// Proofs of scores: a recorded game proves the registration of its member, score and play time;
// doctored recordings, copies and bodies posted again prove nothing more, each with its reason.
#include <httplib.h>

#include <fstream>
#include <iterator>

#include "FormPost.h"
#include "PostedReport.h"
#include "StoreFixture.h"
#include "game/Recording.h"
#include "server/Boards.h"
#include "server/Proofs.h"

namespace {

// Registers scores in a store and then posts a recorded game against them, checking the answer,
// the stored proof state and the standings. Each test works on the same recording, read once from
// disk and replayed to learn its true play time, then readdressed to a newly made member. A
// registration has to exist before its recording is posted, because a recording is matched to a
// waiting registration and creates none. Most tests call the proof service directly, while the
// last one goes through HTTP, from signing up to downloading the published game.
replay::Recording Fixture()
{
    std::ifstream in(std::string(KR_SERVER_FIXTURES) + "/greedy.kruglauf-replay", std::ios::binary);
    // The extra parentheses around the first iterator keep this a variable; without them the line
    // would declare a function.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    auto r = replay::Decode(bytes.data(), bytes.size(), error);
    EXPECT_TRUE(r) << error;
    // A failed decode is recorded but doesn't stop the test, since a function that returns a value
    // can't use ASSERT. Callers then go on with an empty recording.
    return r ? *r : replay::Recording{};
}

// The string is only a container for raw bytes. It is built from a range, so zero bytes inside the
// recording don't end it early.
std::string Body(const replay::Recording& r)
{
    const std::vector<uint8_t> bytes = replay::Encode(r);
    return std::string(bytes.begin(), bytes.end());
}

// Replays the step list into a new writer and passes only the tick inputs through `change`.
// Starts, pauses, resumes and restarts are copied in their places, and member, score and start
// frame stay those of `r`, so a caller has to change those separately.
replay::Recording WithInputs(const replay::Recording& r, const std::function<uint8_t(size_t, uint8_t)>& change)
{
    replay::StepReader steps(r.steps);
    replay::StepWriter w;
    replay::Step s;
    // Counts ticks only, so the index handed to `change` doesn't advance on starts, pauses,
    // resumes or restarts.
    size_t tick = 0;
    while (steps.next(s)) {
        if (s.kind == replay::Step::Tick) w.tick(change(tick++, s.input));
        else if (s.kind == replay::Step::Start) w.start();
        else if (s.kind == replay::Step::Pause) w.pause();
        else if (s.kind == replay::Step::Resume) w.resume(s.frame);
        else w.restart(s.frame);
    }
    replay::Recording out = r;
    // The count is read before take() hands the steps over, so it doesn't depend on what take()
    // leaves in the writer.
    out.frames = w.frames();
    out.steps = w.take();
    return out;
}

// The members are public because the functions in the cheat table are not members of the class and
// reach them through a reference.
class ProofTest : public StoreOnBackend {
public:
    void SetUp() override
    {
        StoreOnBackend::SetUp();
        // A skip in the base SetUp leaves only that function, so it has to be checked here before
        // the store is used.
        if (IsSkipped()) return;
        // The fixed clock keeps the tests independent of the real time, and 5000 lies after the
        // 1000 that registered() writes as the creation time.
        proofs = std::make_unique<ProofService>(*store, [] { return int64_t{5000}; });
        original = Fixture();
        playMs = int32_t(ReplayForProof(original).outcome.playMs);
        freshMembers();
    }
    // Two new members, and the game recorded under the first one's address.
    void freshMembers()
    {
        // The number makes the names unique, so one test can call this repeatedly on the same
        // store. The first round, made by SetUp, gives ann1 and bob1.
        ++round;
        ann = member("ann" + std::to_string(round));
        bob = member("bob" + std::to_string(round));
        bobEmail = "bob" + std::to_string(round) + "@example.org";
        game = original;
        // The capitals differ from the lower-case address used elsewhere, so a proof succeeds only
        // if addresses are matched without regard to case.
        game.member = "Ann" + std::to_string(round) + "@Example.org";
    }
    // Writes straight to the store and so passes by the password and plausibility checks of the
    // score service. That lets a test register scores the service would refuse.
    int64_t registered(int64_t who, int32_t value, int32_t ms)
    {
        ScoreRecord r;
        r.memberId = who;
        r.score = value;
        r.computerId = "12345678-1234-5678-0123-456789ABCDEF";
        r.playTimeMs = ms;
        r.totalPlayTimeMs = ms + 1000;
        r.createdAt = 1000;
        return store->addScore(r);
    }
    Proof proofOf(int64_t who, int32_t value)
    {
        for (const Store::ScoreProof& p : store->proofsOf(who, 100))
            if (p.score == value) return p.proof;
        // No matching row also gives Waiting, so this answer alone doesn't show that a
        // registration exists.
        return Proof::Waiting;
    }
    ProofService::Answer post(const std::string& body) { return proofs->handle(body); }
    // Counts only the two members of the current round, because members of earlier rounds stay in
    // the store and may still rank.
    size_t provenOnBoard()
    {
        size_t n = 0;
        for (const StandingRow& row : store->boardPage(Board{}, true, 0, 100)) n += row.memberId == ann || row.memberId == bob;
        return n;
    }

    // `original` keeps the decoded file unchanged; `game` is copied from it each round and carries
    // that round's address.
    replay::Recording original, game;
    int32_t playMs = 0;
    int round = 0;
    int64_t ann = 0, bob = 0;
    std::string bobEmail;
    std::unique_ptr<ProofService> proofs;
};

TEST_P(ProofTest, TheGameProvesItsRegistrationAndTheStandingsCountIt)
{
    EXPECT_GT(playMs, 300000);
    registered(ann, game.score, playMs + 700);  // the program's stopwatch runs a little longer
    // The empty board before the post shows that it is the proof, not the registration, that makes
    // the score rank.
    EXPECT_EQ(provenOnBoard(), 0u);
    const ProofService::Answer a = post(Body(game));
    EXPECT_EQ(a.status, proof_status::Proven) << a.reason;
    EXPECT_EQ(proofOf(ann, game.score), Proof::Proven);
    const auto top = store->boardPage(Board{}, true, 0, 10);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].best, game.score);
    // Offered for download under the nickname, never the address.
    const auto games = store->topProvenGames(10);
    ASSERT_EQ(games.size(), 1u);
    // The stored recording is hex text; the published form is bytes again and has to decode like
    // any other recording.
    const std::string published = PublishedRecording(games[0].recordingHex, games[0].nickname);
    std::string error;
    const auto back = replay::Decode(reinterpret_cast<const uint8_t*>(published.data()), published.size(), error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->member, "ann1");
    EXPECT_EQ(back->score, game.score);
}

// One row of the table: `post` prepares the store and builds the body, and `reason` is a fragment
// that must occur in the answer's reason.
struct Cheat {
    const char* name;
    // Registers what the cheater registered and returns the body he posts.
    std::function<std::string(ProofTest&)> post;
    const char* reason;
    bool refusesTheScore;  // the registration is marked refused, not left waiting
};

// Adds nothing to the fixture; it gives the cheats a suite name of their own, which needs its own
// instantiation below.
class ProofCheats : public ProofTest {};

TEST_P(ProofCheats, AreRefusedWithTheirReason)
{
    const Cheat kCheats[] = {
        {"score raised by one",
         [](ProofTest& t) {
             // Registration and recording both claim the extra point, so the lookup succeeds and
             // only replaying the game can expose it.
             t.registered(t.ann, t.game.score + 1, t.playMs);
             replay::Recording r = t.game;
             ++r.score;
             return Body(r);
         },
         "points, not", true},
        {"a key flipped late in the game",
         [](ProofTest& t) {
             t.registered(t.ann, t.game.score, t.playMs);
             return Body(WithInputs(t.game, [&](size_t i, uint8_t in) {
                 // Changes only ticks with an index above frames - 300: with 10000 frames, from
                 // tick 9701 on. The exclusive or presses Space where it was up and releases it
                 // where it was down.
                 return i > t.game.frames - 300 && in != replay::Input::kBackground ? uint8_t(in ^ replay::Input::Space) : in;
             }));
         },
         "game over", true},
        {"a truncated file",
         [](ProofTest& t) {
             t.registered(t.ann, t.game.score, t.playMs);
             // The cut body can't be decoded, so Ann's registration isn't touched and stays
             // waiting.
             return Body(t.game).substr(0, 900);
         },
         "damaged recording", false},
        {"no registration of that score",
         [](ProofTest& t) {
             // The registered score is 10 points below the recording's, so nothing matches. The
             // later check for the game's own score then gets Waiting because no such row exists.
             t.registered(t.ann, t.game.score - 10, t.playMs);
             return Body(t.game);
         },
         "no unproven registration", false},
        {"a play time that is not the game's",
         [](ProofTest& t) {
             // The score matches, so the registration is found and then marked refused for its
             // halved time.
             t.registered(t.ann, t.game.score, t.playMs / 2);
             return Body(t.game);
         },
         "play time", true},
        {"a recording for another member",
         [](ProofTest& t) {
             t.registered(t.ann, t.game.score, t.playMs);
             replay::Recording r = t.game;
             r.member = t.bobEmail;
             return Body(r);
         },
         "no unproven registration", false},
        {"a proven game copied to another member with keys the rules ignore",
         [](ProofTest& t) {
             // Ann's honest proof comes first, so that the copy posted for Bob meets a game that
             // has already counted.
             t.registered(t.ann, t.game.score, t.playMs);
             EXPECT_EQ(t.post(Body(t.game)).status, proof_status::Proven);
             t.registered(t.bob, t.game.score, t.playMs);
             replay::Recording r = WithInputs(t.game, [](size_t i, uint8_t in) {
                 // Adds Left on ticks 0, 5, 10 and so on. With the shifted start frame the bytes
                 // differ from Ann's, so comparing files alone wouldn't recognise the copy.
                 return i % 5 == 0 && in != replay::Input::kBackground ? uint8_t(in | replay::Input::Left) : in;
             });
             r.member = t.bobEmail;
             r.startFrame += 1000;
             return Body(r);
         },
         "proved a score already", false},
    };
    for (const Cheat& c : kCheats) {
        SCOPED_TRACE(c.name);
        // New members for each row keep registrations and proofs of earlier rows out of the
        // checks.
        freshMembers();
        const std::string body = c.post(*this);
        const ProofService::Answer a = post(body);
        EXPECT_EQ(a.status, proof_status::Refused);
        EXPECT_NE(a.reason.find(c.reason), std::string::npos) << a.reason;
        // Only the first member's genuine proof, where the case made one, counts.
        EXPECT_EQ(provenOnBoard(), a.reason.find("already") != std::string::npos ? 1u : 0u);
        // Only the raised score was registered under another value. The row is recognised by its
        // name, so the text here has to change along with the table.
        const int32_t claimed = game.score + (std::string(c.name) == "score raised by one" ? 1 : 0);
        const bool copied = a.reason.find("already") != std::string::npos;
        EXPECT_EQ(proofOf(ann, claimed), c.refusesTheScore ? Proof::Refused : copied ? Proof::Proven : Proof::Waiting);
        EXPECT_EQ(proofOf(bob, claimed), Proof::Waiting);
    }
}

TEST_P(ProofTest, ABodyPostedAgainIsAnsweredAsTheFirstTimeAndProvesOnce)
{
    const int64_t first = registered(ann, game.score, playMs);
    // Both rows fit the recording, being only 40 ms apart, yet one game may prove just one of
    // them.
    registered(ann, game.score, playMs + 40);  // the same game registered twice over a lost reply
    const std::string body = Body(game);
    const ProofService::Answer a = post(body);
    const ProofService::Answer b = post(body);
    EXPECT_EQ(a.status, proof_status::Proven);
    // The poster sees the same reply both times; only the note for the log tells the repeat apart.
    EXPECT_EQ(ProofService::reply(b), ProofService::reply(a));
    EXPECT_NE(b.logNote.find("posted before"), std::string::npos);
    int proven = 0;
    for (const Store::ScoreProof& p : store->proofsOf(ann, 10)) proven += p.proof == Proof::Proven;
    EXPECT_EQ(proven, 1);
    (void)first;
}

TEST_P(ProofTest, AForgedRecordOfTheLargestScoreDoesNotRank)
{
    registered(ann, 2147483647, 1);
    // The recording is genuine apart from its claimed score, so the refusal has to come from the
    // game itself.
    replay::Recording r = game;
    r.score = 2147483647;
    EXPECT_EQ(post(Body(r)).status, proof_status::Refused);
    EXPECT_EQ(provenOnBoard(), 0u);
}

// Every report, proven or not: the points within what the rules give in the game's play time, and
// the game's play time within the total.
TEST_P(ProofTest, ImplausibleReportsRegisterNothing)
{
    PasswordHasher hasher(HashLimits{1, size_t{8} << 20});
    // These reports go through the score service, which checks the password, so the member needs a
    // stored hash first.
    store->setPasswordHash(ann, *hasher.hash("geheim12"));
    const ScrambleKey key = testOptions("").settings.scrambleKey;
    PasswordThrottle throttle(*store, [] { return int64_t{1000000}; });
    ScoreService service(*store, hasher, throttle, key, 28, 1, [] { return int64_t{1000}; });
    struct Case {
        const char* name;
        int32_t score, playMs, totalMs;
        int status;
    };
    // The accepted rows include a limit: 28000 ms of play within a total of 28000 is allowed,
    // while 343160 within 343000 is refused for being 160 ms too long.
    for (const Case& c : {Case{"the forged first place after 1 ms", 2147483647, 1, 2, reply_status::Refused},
                          Case{"a good game", 2948, 343160, 400000, reply_status::Registered},
                          Case{"a quick first level", 148, 28000, 28000, reply_status::Registered},
                          Case{"points faster than any level gives them", 200000, 60000, 70000, reply_status::Refused},
                          Case{"the game longer than all play", 2948, 343160, 343000, reply_status::Refused}}) {
        const std::string email = "ann" + std::to_string(round) + "@example.org";
        EXPECT_EQ(service.handle(postedReport(email, "geheim12", c.score, key, kPostedMachine, c.playMs, c.totalMs), "192.0.2.1").status,
                  c.status)
            << c.name;
    }
    // Two rows of the table expect Registered; another such row would raise this number.
    EXPECT_EQ(store->scoreCount(ann), 2);
}

INSTANTIATE_TEST_SUITE_P(Backends, ProofTest, ::testing::Values(Backend::Sqlite, Backend::Postgres), backendName);
INSTANTIATE_TEST_SUITE_P(Backends, ProofCheats, ::testing::Values(Backend::Sqlite, Backend::Postgres), backendName);

}  // namespace

namespace {

// Over HTTP against the real server at its defaults: the registered score ranks once its game is
// proven, the standings offer the game for download, the member page shows each score's state.
class ProofOverHttp : public ::testing::TestWithParam<Backend> {};

TEST_P(ProofOverHttp, AProvenScoreRanksAndItsGameIsOfferedUnderTheNickname)
{
    TestDatabase db;
    std::string why;
    if (!db.open(GetParam(), why)) GTEST_SKIP() << why;
    ServerOptions options = testOptions(db.target);
    options.settings.acceptUnverified = false;  // the default
    RunningServer server(options);
    ASSERT_TRUE(server.start(why)) << why;
    httplib::Client web("127.0.0.1", server.port());
    ASSERT_TRUE(web.Post("/signup", formHeaders(), formFields({{"email", "ann@example.org"}, {"nickname", "Anna"},
                                                                 {"password", "geheim12"}, {"password2", "geheim12"}})));
    // A score doesn't rank while its address is unconfirmed, so without this step the standings
    // would stay empty even after the proof.
    ASSERT_TRUE(confirmAddress(server.store(), "ann@example.org", unixNow()));
    replay::Recording game = Fixture();
    // /replay is posted without a login; the address inside the recording is what ties it to the
    // member.
    game.member = "ann@example.org";
    const int32_t playMs = int32_t(ReplayForProof(game).outcome.playMs);
    const ScrambleKey key = options.settings.scrambleKey;
    auto registered = web.Post("/r0005.asp", postedReport("ann@example.org", "geheim12", game.score, key, kPostedMachine,
                                                          playMs, playMs + 60000),
                               "application/x-www-form-urlencoded");
    ASSERT_TRUE(registered);
    EXPECT_EQ(registered->body.substr(0, 1), "0");
    auto before = web.Get("/");
    ASSERT_TRUE(before);
    // Looks for the bare digits, which is the stricter search for something absent. The later
    // check includes the angle brackets, so that digits within a longer number don't count as the
    // score.
    EXPECT_EQ(before->body.find(std::to_string(game.score)), std::string::npos) << "an unproven score ranks";
    EXPECT_NE(before->body.find("not that a person pressed them"), std::string::npos);

    auto proved = web.Post("/replay", Body(game), "application/octet-stream");
    ASSERT_TRUE(proved);
    EXPECT_EQ(proved->body, "0\r\nproven\r\n");
    auto after = web.Get("/");
    ASSERT_TRUE(after);
    EXPECT_NE(after->body.find(">" + std::to_string(game.score) + "<"), std::string::npos);
    EXPECT_NE(after->body.find("/replay/game?place=1"), std::string::npos);

    auto download = web.Get("/replay/game?place=1");
    ASSERT_TRUE(download);
    EXPECT_EQ(download->status, 200);
    EXPECT_EQ(download->get_header_value("Content-Type"), replay::kMimeType);
    EXPECT_NE(download->get_header_value("Content-Disposition").find(".kruglauf-replay"), std::string::npos);
    std::string error;
    const auto got = replay::Decode(reinterpret_cast<const uint8_t*>(download->body.data()), download->body.size(), error);
    ASSERT_TRUE(got) << error;
    EXPECT_EQ(got->member, "Anna");
    EXPECT_EQ(download->body.find("example.org"), std::string::npos);
    // The download must still replay without error after the address in it has been replaced by
    // the nickname.
    EXPECT_EQ(replay::Replay(*got).error, "");
    // Only one game is proven, so place 2 is as unknown as place 0, a place that is no number, or
    // none at all.
    for (const char* missing : {"/replay/game?place=2", "/replay/game?place=0", "/replay/game?place=x", "/replay/game"}) {
        auto none = web.Get(missing);
        ASSERT_TRUE(none);
        EXPECT_EQ(none->status, 404) << missing;
    }

    auto login = web.Post("/user/login", formHeaders(), formFields({{"email", "ann@example.org"}, {"password", "geheim12"}}));
    ASSERT_TRUE(login);
    const std::string cookie = login->get_header_value("Set-Cookie").substr(0, login->get_header_value("Set-Cookie").find(';'));
    auto page = web.Get("/user/default.asp", {{"Cookie", cookie}});
    ASSERT_TRUE(page);
    EXPECT_NE(page->body.find("<td>proven</td>"), std::string::npos) << page->body;
}

INSTANTIATE_TEST_SUITE_P(Backends, ProofOverHttp, ::testing::Values(Backend::Sqlite, Backend::Postgres), backendName);

}  // namespace
