// The registered game's proof: sent after status 0 or 1 with the member name it was registered
// under, a refusal said in the dialog, one that could not be sent kept for the next start.
#include "NetFixture.h"
#include "game/Recording.h"
#include "net/Dialogs.h"
#include "net/ProofPost.h"
#include "platform/Settings.h"
#include "platform/null/FakeHttpClient.h"

namespace {

using F = FakeDialogHost;
using namespace RegistrationControl;

// Each test plays a whole registration through the dialog, or a kept proof alone, against scripted
// replies. The member game stays the untouched original, from which a test refills the record.
class ProofPostTest : public NetFixture {
protected:
    void SetUp() override
    {
        // The base must run first: it binds the counter and sets it to 0, which would wipe out the
        // 1200 offered below.
        NetFixture::SetUp();
        offer(1200);
        gameScore.Set(1200);
        // A short recording of two ticks, one with Space held and one with no input. Its member
        // stays empty here, so a name found in a posted game was put there by the registration.
        replay::StepWriter w;
        w.start();
        w.tick(replay::Input::Space);
        w.tick(0);
        game.program = "1.0";
        game.score = 1200;
        game.level = 3;
        game.frames = w.frames();
        game.steps = w.take();
        record.recording = game;
    }
    void registerWith(std::vector<FakeHttpClient::Response> replies)
    {
        // Replies are used in the order of the requests: the first answers the registration, the
        // second the proof.
        http.replies = std::move(replies);
        dialogs.script = {F::type(LoginName, "ann@x.example"), F::type(Password, "pw"), F::press(Ok)};
        // Two answers cover the longest run here, a refusal box followed by the registration's own
        // box.
        dialogs.answers = {DialogId::Cancel, DialogId::Cancel};
        RegistrationDialog dialog(online, record, facts(&gameScore));
        dialogs.runModal(registrationDialogTemplate().value(), dialog);
    }
    replay::Recording game;
    CheckedCounter gameScore;
};

TEST_F(ProofPostTest, TheGameFollowsTheRegistrationUnderItsMemberName)
{
    // Status 1 counts as registered here too, although SubmitScore returns 0 for status 0 alone.
    for (const char* status : {"0", "1"}) {
        SCOPED_TRACE(status);
        http.requests.clear();
        dialogs.boxes.clear();
        // The lists are emptied and the recording is set anew, so the second pass starts like the
        // first and its counts are its own.
        record.recording = game;
        registerWith({FakeHttpClient::ok(status), FakeHttpClient::ok("0\r\nproven\r\n")});
        ASSERT_EQ(http.requests.size(), 2u);
        EXPECT_EQ(http.requests[0].path, "/r0005.asp");
        const HttpClient::Request& sent = http.requests[1];
        EXPECT_EQ(sent.method, "POST");
        EXPECT_EQ(sent.path, "/replay");
        EXPECT_NE(std::find(sent.headers.begin(), sent.headers.end(), "Content-Type: application/octet-stream"),
                  sent.headers.end());
        std::string error;
        // The body is decoded again instead of compared byte by byte, so the test checks its
        // content and not its encoding.
        const auto posted = replay::Decode(reinterpret_cast<const uint8_t*>(sent.body.data()), sent.body.size(), error);
        ASSERT_TRUE(posted) << error;
        EXPECT_EQ(posted->member, "ann@x.example");
        EXPECT_EQ(posted->steps, game.steps);
        ASSERT_EQ(dialogs.boxes.size(), 1u);  // only the registration's own
        EXPECT_FALSE(proof::Pending(&settings));
    }
}

TEST_F(ProofPostTest, ARefusalIsSaidWithTheServersReason)
{
    // The first line of the reply is the status, the second the reason that the player gets to
    // read.
    registerWith({FakeHttpClient::ok("0"), FakeHttpClient::ok("4\r\nthe game ends with 1100 points, not 1200\r\n")});
    // The refusal comes first, then the registration's box. A refusal is an answer, so nothing is
    // kept for another try.
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_NE(dialogs.boxes[0].text.find("1100 points, not 1200"), std::string::npos) << dialogs.boxes[0].text;
    EXPECT_FALSE(proof::Pending(&settings));
}

TEST_F(ProofPostTest, AProofThatCannotBeSentIsKeptAndAnotherStatusSendsNone)
{
    struct Case {
        std::vector<FakeHttpClient::Response> replies;
        size_t requests;
        bool kept;
    };
    const FakeHttpClient::Response offline{HttpError::CannotConnect, "refused", 0, {}};
    // No connection and an HTTP 500 both leave the proof without an answer, so it is kept after
    // two requests. Status 3 or 2 means the score was not registered, so the registration is the
    // one request and nothing is kept.
    for (const Case& c : {Case{{FakeHttpClient::ok("0"), offline}, 2, true},
                          Case{{FakeHttpClient::ok("0"), FakeHttpClient::Response{HttpError::None, {}, 500, "oops"}}, 2, true},
                          Case{{FakeHttpClient::ok("3")}, 1, false}, Case{{FakeHttpClient::ok("2")}, 1, false}}) {
        http.requests.clear();
        // The first two cases leave a kept proof behind, which would make a later case look as if
        // it had kept one.
        proof::Forget(&settings);
        record.recording = game;
        registerWith(c.replies);
        EXPECT_EQ(http.requests.size(), c.requests);
        const auto kept = proof::Pending(&settings);
        EXPECT_EQ(kept.has_value(), c.kept);
        if (kept) {
            // The kept copy already carries the member name, so it can be sent later without the
            // dialog.
            EXPECT_EQ(kept->member, "ann@x.example");
        }
    }
}

TEST_F(ProofPostTest, AKeptProofIsSentByItself)
{
    // No registration runs in this test, so the name is filled in by hand before the game is
    // stored.
    game.member = "ann@x.example";
    proof::Keep(&settings, game);
    http.replies = {FakeHttpClient::ok("0\r\nproven\r\n")};
    // The game is read back from the settings, so this covers the way through storage too. Pending
    // must hold a value here, as it is dereferenced unchecked.
    const proof::Result r = proof::Post(*proof::Pending(&settings), online);
    EXPECT_EQ(r.sent, proof::Sent::Proven);
    EXPECT_EQ(r.reason, "proven");
    proof::Forget(&settings);
    EXPECT_FALSE(proof::Pending(&settings));
}

}  // namespace
