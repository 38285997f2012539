// The dialogs' key guard: presses from before the dialog, from its quiet time and those that follow
// them without a rest never count, repeats and releases included; later presses do, also after a
// release no window saw. An answering key acts once per press.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/KeyGuard.h"

namespace {

// Feeds timed key events to the guard and compares its answer to each one. The table test builds a
// fresh guard per case from an opening time, the keys seen before it and a quiet time, then plays
// the events in order, since each answer depends on the events before it. The last test adds
// take(), which is asked after down() and tells whether this press may trigger an action.
constexpr int kSpace = 0x20, kReturn = 0x0D, kEscape = 0x1B;

struct Event {
    bool down;
    int key;
    uint32_t at;    // ms after opening
    bool accepted;  // what the guard answers
};

// One run of the guard. Event times count from the opening and are turned into clock values by the
// test; a case that names no quiet time gets the guard's default.
struct GuardCase {
    const char* name;
    std::map<int, int> seenAtOpen;  // key -> its last event, ms after opening (so 0 or less)
    std::vector<Event> events;
    uint32_t quietMs = KeyGuard::kQuietMs;
};

class KeyGuardCases : public ::testing::TestWithParam<GuardCase> {};

TEST_P(KeyGuardCases, AnswersEveryEvent)
{
    // 256 ms before the 32-bit clock overflows: an event at 400 gets the clock value 144. The
    // guard has to work with unsigned differences, as a plain comparison of times would put that
    // event before the opening.
    const uint32_t opened = 0xFFFFFF00u;  // the guard's clock wraps in the middle of the run
    std::map<int, uint32_t> seen;
    // A negative offset works through the same wrap: -120 becomes 0xFFFFFE88, which is 120 ms
    // before the opening.
    for (auto [key, at] : GetParam().seenAtOpen) seen[key] = opened + uint32_t(at);
    KeyGuard guard(opened, seen, GetParam().quietMs);
    int n = 0;
    for (const Event& e : GetParam().events) {
        // Refused events are passed in as well, because they too count against a key's rest.
        const bool answer = e.down ? guard.down(e.key, opened + e.at) : guard.up(e.key, opened + e.at);
        EXPECT_EQ(answer, e.accepted) << "event " << n << (e.down ? " down" : " up") << " at " << e.at;
        ++n;
    }
}

// The cases pin the rest a refused key needs: a press 950 ms after its last event is refused (700
// to 1650), one after 1000 ms is taken (300 to 1300). The rest is shared by all keys: Escape at
// 450 is past the quiet time but refused while Space is restless. Accepted keys do not hold off
// others: Return at 1500 is followed by Escape at 1510, and both count.
const GuardCase kCases[] = {
    {"PressAfterTheQuietTimeCounts", {}, {{true, kReturn, 400, true}, {false, kReturn, 450, true}}},
    {"PressInTheQuietTimeDoesNotCountNorItsRepeatsOrRelease",
     {},
     {{true, kSpace, 10, false}, {true, kSpace, 399, false}, {true, kSpace, 900, false}, {false, kSpace, 950, false},
      {true, kSpace, 1950, true}}},
    {"KeyHeldFromTheGameRepeatsInVainUntilItRests",
     {{kSpace, 0}},
     {{true, kSpace, 500, false}, {true, kSpace, 540, false}, {false, kSpace, 560, false}, {true, kSpace, 1600, true},
      {true, kSpace, 1630, true}, {false, kSpace, 1650, true}}},
    {"KeyHammeredFromTheGameNeverCounts",
     {{kSpace, -120}, {kReturn, -300}},
     {{true, kSpace, 250, false}, {false, kSpace, 330, false}, {true, kReturn, 500, false}, {false, kReturn, 560, false},
      {true, kSpace, 800, false}, {false, kSpace, 870, false}, {true, kReturn, 1300, false},
      {false, kReturn, 1380, false}, {true, kSpace, 1350, false}, {false, kSpace, 1400, false},
      {true, kSpace, 2500, true}}},
    {"KeyReleasedLongBeforeOpeningCountsAfterTheQuietTime", {{kReturn, -1500}}, {{true, kReturn, 450, true}}},
    {"ReleaseOfAKeyPressedBeforeOpeningBelongsToTheGame", {}, {{false, kReturn, 0, false}}},
    {"RepeatsOfAHeldKeyAfterTheUsualDelayStillDoNotCount",
     {{kReturn, 0}},
     {{true, kReturn, 660, false}, {true, kReturn, 700, false}, {true, kReturn, 1650, false}}},
    {"AQuietSecondMeansItsReleaseWentElsewhere",
     {{kSpace, 0}},
     {{true, kSpace, 300, false}, {true, kSpace, 1300, true}, {false, kSpace, 1350, true}}},
    {"ARestlessKeyHoldsOffEveryOtherUntilAllHaveRested",
     {{kSpace, 0}},
     {{true, kReturn, 100, false}, {true, kEscape, 450, false}, {true, kSpace, 460, false},
      {false, kEscape, 480, false}, {false, kReturn, 490, false}, {true, kReturn, 1500, true},
      {true, kEscape, 1510, true}, {false, kEscape, 1520, true}, {false, kReturn, 1530, true}}},
    {"KeysTakenInTurnNeverRest",
     {{kSpace, -200}},
     {{true, kReturn, 700, false}, {false, kReturn, 760, false}, {true, kSpace, 1300, false},
      {false, kSpace, 1350, false}, {true, kReturn, 1900, false}, {false, kReturn, 1950, false},
      {true, kSpace, 2500, false}, {false, kSpace, 2550, false}, {true, kEscape, 3600, true}}},
    {"ALongerTimeToReadRefusesWhatTheShortOneTakes",
     {},
     {{true, kReturn, 600, false}, {false, kReturn, 650, false}, {true, kReturn, 1700, true}},
     1000},
};

// The case names become part of the test names, so they must be unique and made of letters and
// digits, without spaces.
INSTANTIATE_TEST_SUITE_P(Guard, KeyGuardCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KeyGuard, AnAnsweringKeyActsOncePerPressAndNeverOnARefusedOne)
{
    KeyGuard guard(0, {});
    EXPECT_FALSE(guard.down(kSpace, 100));
    EXPECT_FALSE(guard.take(kSpace));
    // 1100 ms after the refused Space, enough for it to have rested; an earlier Return would be
    // refused along with it.
    ASSERT_TRUE(guard.down(kReturn, 1200));
    EXPECT_TRUE(guard.take(kReturn));
    EXPECT_TRUE(guard.down(kReturn, 1230));  // its auto-repeat still types where typing is meant
    EXPECT_FALSE(guard.take(kReturn));
    EXPECT_TRUE(guard.up(kReturn, 1260));
    // Just 340 ms after the release, yet accepted, since the press before it was accepted too. The
    // release in between is what lets take() succeed a second time.
    ASSERT_TRUE(guard.down(kReturn, 1600));
    EXPECT_TRUE(guard.take(kReturn));
}

}  // namespace
