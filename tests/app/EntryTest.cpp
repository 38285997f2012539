// The shell's entry points into the online functions, over a services object of fakes.
#include "platform/Settings.h"
#include "app/OnlineCommands.h"
#include "app/SystemServices.h"
#include "net/Dialogs.h"
#include "net/NetFixture.h"

// Calls the entry points for start-up, publisher pages and the two online dialogs with the fakes
// of NetFixture in place of real services. platform() bundles those fakes and adds the scripted
// dialog host; each test builds a SystemServices from the bundle, makes its calls and then looks
// at what the fakes and the shared record hold.
class EntryTest : public NetFixture {
protected:
    PlatformServices platform()
    {
        using P = NullPlatform;
        PlatformServices p = fakes.services(P::Browser | P::Http | P::Identity | P::Settings | P::System | P::Clock);
        p.dialogs = &dialogs;
        return p;
    }
};

TEST_F(EntryTest, StartUpPreparesTheRecordFromTheServices)
{
    // Stored before the call, because the login name expected in the record comes from this
    // setting.
    settings.write(Settings::kLastLogin.name, KeyValueStore::Value{KeyValueStore::Type::String, "bob@y.example"});
    SystemServices services(platform());
    prepareScoreReport(services, record, bestOffered);
    EXPECT_EQ(record.loginName, "bob@y.example");
    EXPECT_EQ(record.gameId, 28);
    EXPECT_EQ(record.versionCode, 1);
    EXPECT_TRUE(identity.read("ID").has_value());
    // Set only after the preparation, so this checks that the record's word follows later changes
    // of the counter.
    bestOffered.Set(5);
    EXPECT_EQ(CheckedCounter::Decode(record.counterWord), 5);
}

TEST_F(EntryTest, PublisherPagesGoToTheRedirectHost)
{
    SystemServices services(platform());
    openPublisherPage(services, false);
    openPublisherPage(services, true);
    const std::string host = services.config.redirectHost;
    EXPECT_EQ(browser.opened, (std::vector<std::string>{"http://" + host + "/redirect.asp?gameid=28&button=brewco",
                                                        "http://" + host + "/redirect.asp?gameid=28&button=client"}));
}

TEST_F(EntryTest, DialogsRunModallyThroughTheHost)
{
    SystemServices services(platform());
    offer(300);
    CheckedCounter gameScore;
    gameScore.Set(300);
    http.replies = {FakeHttpClient::ok("0")};
    dialogs.answers = {DialogId::Cancel};
    // The script has to be in place before the call: the dialog runs modally and has ended by the
    // time the call returns.
    dialogs.script = {FakeDialogHost::type(RegistrationControl::LoginName, "a@b.example"),
                      FakeDialogHost::type(RegistrationControl::Password, "pw"),
                      FakeDialogHost::press(RegistrationControl::Ok)};
    runRegistrationDialog(services, record, facts(&gameScore));
    ASSERT_EQ(dialogs.runs.size(), 1u);
    EXPECT_EQ(dialogs.runs[0].templateId, 131);
    EXPECT_TRUE(dialogs.runs[0].ended);
    EXPECT_EQ(gameScore.Get(), 0);
    EXPECT_EQ(http.requests.at(0).host, services.config.scoreHost);

    dialogs.script = {FakeDialogHost::press(SendGameControl::Cancel)};
    runSendGameDialog(services, record);
    ASSERT_EQ(dialogs.runs.size(), 2u);
    EXPECT_EQ(dialogs.runs[1].templateId, 380);
    // The name typed into the first dialog appears as the sender in the second, as both calls are
    // given the same record.
    EXPECT_EQ(dialogs.runs[1].texts.at(SendGameControl::Sender), "a@b.example");
}

// Both calls have to return quietly when the host is null. The offered score gives them something
// to report, so the empty request list does not merely come from having nothing to send.
TEST_F(EntryTest, WithoutADialogHostNothingRuns)
{
    PlatformServices p = platform();
    p.dialogs = nullptr;
    SystemServices services(p);
    offer(300);
    runRegistrationDialog(services, record, facts(nullptr));
    runSendGameDialog(services, record);
    EXPECT_TRUE(http.requests.empty());
    EXPECT_TRUE(browser.attempts.empty());
}
