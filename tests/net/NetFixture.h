// Shared fixture of the online tests: fakes for every service, a clean record and a known table.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <map>
#include <string>

#include "FakeDialogHost.h"
#include "engine/CheckedCounter.h"
#include "net/ComputerId.h"
#include "net/Dialogs.h"
#include "net/OnlineServices.h"
#include "net/ScoreReport.h"
#include "platform/Clock.h"
#include "platform/HttpClient.h"
#include "platform/KeyValueStore.h"
#include "platform/SystemInfo.h"
#include "platform/UrlLauncher.h"
#include "platform/null/NullPlatform.h"
#include "res/ResourceTable.h"
#include "support/TestFiles.h"
#include "ui/StringTable.h"

// The English texts the dialogs use, as a string table.
inline const char* kTestTable =
    "|key|[ok]|str|OK"
    "|key|[cancel]|str|Cancel"
    "|key|[reg_head_begin]|str|Register your score ("
    "|key|[reg_head_end]|str|)"
    "|key|[reg_body]|str|Enter your member name and password."
    "|key|[reg_user_grp]|str|Member name"
    "|key|[reg_passwd_grp]|str|Password"
    "|key|[reg_newuser_btn]|str|New User"
    "|key|[reg_sending_btn]|str|Sending..."
    "|key|[reg_again_btn]|str|Try again"
    "|key|[regok_head]|str|Registered"
    "|key|[regok_body]|str|Your score is registered. Open your member page?"
    "|key|[regclosed_head]|str|The competition has closed"
    "|key|[regclosed_body]|str|The competition has closed, so your score no longer takes part in it."
    "|key|[sendgame_head]|str|Send the game"
    "|key|[sendgame_send]|str|Send"
    "|key|[sendgame_sender]|str|Your e-mail address"
    "|key|[sendgame_recipient]|str|Your friend's e-mail address"
    "|key|[sendgame_body]|str|Send the game to a friend."
    "|key|[sent_head]|str|Sent"
    "|key|[sent_body]|str|Do you want to send the game to more friends now?"
    "|key|[reg_fail_unreachable]|str|Cannot reach the server. Try again later."
    "|key|[reg_fail_refused]|str|Not accepted. Try again later."
    "|key|[reg_fail_member]|str|Not a member."
    "|key|[reg_fail_password]|str|Wrong password."
    "|key|[reg_password_btn]|str|Password page"
    "|key|[sendgame_bad_address]|str|Not an address."
    "|key|[sent_opened_head]|str|Page opened"
    "|key|[sent_opened_body]|str|The page will confirm. More friends?";

// The eight bytes all differ, so a byte combined with the wrong key position decodes to a wrong
// character.
inline const std::array<uint8_t, 8> kTestKey = {0x5B, 0x3A, 0x9C, 0x1D, 0x7E, 0x2F, 0x48, 0x60};

// The form's values by key, unscrambled (f2, the game number, as it is).
inline std::map<std::string, std::string> decodeForm(const std::string& body, const std::array<uint8_t, 8>& key)
{
    std::map<std::string, std::string> out;
    size_t p = 0;
    // The bound is inclusive so that an empty last pair is still read. The last pair sets amp to
    // body.size(), which puts p one past it and ends the loop. An empty body therefore gives one
    // entry with an empty name.
    while (p <= body.size()) {
        size_t amp = body.find('&', p);
        if (amp == std::string::npos) amp = body.size();
        const std::string pair = body.substr(p, amp - p);
        const size_t eq = pair.find('=');
        // Without an equals sign eq is npos, so the whole pair becomes the name and its value
        // stays empty.
        const std::string name = pair.substr(0, eq);
        const std::string hex = eq == std::string::npos ? "" : pair.substr(eq + 1);
        std::string text;
        if (name == "f2") {
            text = hex;
        } else {
            // Two hex digits make one byte, and (i / 2) % 8 picks the key byte by the byte's
            // position. With kTestKey "3A54" gives 0x3A ^ 0x5B = 'a' and 0x54 ^ 0x3A = 'n'. A lone
            // last digit is dropped, and std::stoi throws on text that is not hex.
            for (size_t i = 0; i + 1 < hex.size(); i += 2)
                text += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16) ^ key[(i / 2) % 8]);
        }
        // A key that occurs twice keeps its last value.
        out[name] = text;
        p = amp + 1;
    }
    return out;
}

// The templates of dialogs 131 and 380 read from their sources, the resources the dialogs run.
class OnlineDialogResources {
public:
    OnlineDialogResources()
    {
        // The text goes into the deque first because its entry takes the pointer and size from the
        // stored string, not from a temporary.
        for (int id : {131, 380}) {
            texts_.push_back(readWholeFile(sourceFile("res/ui/dialog-" + std::to_string(id) + ".txt")));
            entries_.push_back({ResourceType::Dialog, id, reinterpret_cast<const uint8_t*>(texts_.back().data()),
                                texts_.back().size()});
        }
        installResources(entries_);
    }
    // The destructor's body runs before the members are destroyed, so the resource table is
    // emptied while the texts still exist.
    ~OnlineDialogResources() { installResources({}); }
    // A copy's entries would point into the first object's texts, and its destructor would empty
    // the table under the first.
    OnlineDialogResources(const OnlineDialogResources&) = delete;
    OnlineDialogResources& operator=(const OnlineDialogResources&) = delete;

private:
    std::deque<std::string> texts_;  // a deque keeps each text where its entry points
    std::vector<ResourceEntry> entries_;
};

// SetUp hands OnlineServices the addresses of the members below, so a test steers a service by
// changing its fake, or removes it by setting the pointer to null, before it makes the call.
class NetFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The flag is global and outlives a test, so one raised earlier would show up in the next
        // test.
        global::tamperFlag = 0;
        strings.setLanguage(kTestTable);
        // The major version is in the low byte and the minor in the next, so this is 6.1; the
        // report test reads it back as "Ver 6.1".
        system.version = 6 | (1 << 8);
        system.processor = 586;
        online.http = &http;
        online.browser = &browser;
        online.dialogs = &dialogs;
        online.identity = &identity;
        online.settings = &settings;
        online.system = &system;
        online.clock = &clock;
        online.computerId = &thisComputer;
        online.strings = &strings;
        online.config.scoreHost = "scores.test:8080";
        online.config.webHost = "www.test";
        online.config.redirectHost = "go.test";
        online.config.scrambleKey = kTestKey;
        // This must come before the first Set: it binds bestOffered to the record, so later Set
        // calls change the record's two counter words directly.
        prepareScoreReport(record, online, bestOffered);
        bestOffered.Set(0);
    }

    // A game just offered `score` for registration.
    void offer(int32_t score, uint32_t playTime = 61000)
    {
        // Call this before facts(), which takes the play time as it stands at that moment.
        bestOffered.Set(score);
        bestGamePlayTime = playTime;
    }
    // What the shell hands the registration dialog, with `gameScore` (may be null).
    RegistrationFacts facts(CheckedCounter* gameScore)
    {
        RegistrationFacts f;
        // The facts point at the fixture's counter and the caller's gameScore, so both must
        // outlive the dialog that uses them.
        f.bestOffered = &bestOffered;
        f.gameScore = gameScore;
        f.bestGamePlayTime = bestGamePlayTime;
        f.totalPlayTime = totalPlayTime;
        return f;
    }

    // Declared first, so the templates are installed before the other members are built and
    // removed after those are gone.
    OnlineDialogResources dialogResources;
    // This must stay above the references below, which are bound to its parts in order of
    // declaration.
    NullPlatform fakes;
    FakeHttpClient& http = fakes.http;
    RecordingUrlLauncher& browser = fakes.browser;
    FakeDialogHost dialogs;
    MemoryKeyValueStore& identity = fakes.identity;
    MemoryKeyValueStore& settings = fakes.settings;
    FakeSystemInfo& system = fakes.system;
    ManualClock& clock = fakes.clock;
    StringTable strings;
    OnlineServices online;
    // The record holds the words of the bound counter, so it is declared before bestOffered and
    // destroyed after it.
    ScoreReport record;          // the run's registration record
    ComputerId thisComputer;     // the run's computer identity
    CheckedCounter bestOffered;  // bound to the record
    uint32_t bestGamePlayTime = 0;
    uint32_t totalPlayTime = 3600000;  // an hour played before, as a player's settings keep it
};
