// The dialogs' key guard: presses from before the dialog and from its first 400 ms never count,
// repeats and releases included; later presses do, also after a release no window saw.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/KeyGuard.h"

namespace {

constexpr int kSpace = 0x20, kReturn = 0x0D, kEscape = 0x1B;

struct Event {
    bool down;
    int key;
    uint32_t at;    // ms after opening (ignored for key-ups)
    bool accepted;  // what the guard answers
};

struct GuardCase {
    const char* name;
    std::set<int> heldAtOpen;
    std::vector<Event> events;
};

class KeyGuardCases : public ::testing::TestWithParam<GuardCase> {};

TEST_P(KeyGuardCases, AnswersEveryEvent)
{
    const uint32_t opened = 0xFFFFFF00u;  // the guard's clock wraps in the middle of the run
    KeyGuard guard(opened, GetParam().heldAtOpen);
    int n = 0;
    for (const Event& e : GetParam().events) {
        const bool answer = e.down ? guard.down(e.key, opened + e.at) : guard.up(e.key);
        EXPECT_EQ(answer, e.accepted) << "event " << n << (e.down ? " down" : " up") << " at " << e.at;
        ++n;
    }
}

const GuardCase kCases[] = {
    {"PressAfterTheQuietTimeCounts", {}, {{true, kReturn, 400, true}, {false, kReturn, 0, true}}},
    {"PressInTheQuietTimeDoesNotCountNorItsRepeatsOrRelease",
     {},
     {{true, kSpace, 10, false}, {true, kSpace, 399, false}, {true, kSpace, 900, false}, {false, kSpace, 0, false},
      {true, kSpace, 1000, true}}},
    {"KeyHeldFromTheGameRepeatsInVainUntilReleased",
     {kSpace},
     {{true, kSpace, 500, false}, {true, kSpace, 540, false}, {false, kSpace, 0, false}, {true, kSpace, 600, true},
      {true, kSpace, 630, true}, {false, kSpace, 0, true}}},
    {"ReleaseOfAKeyPressedBeforeOpeningBelongsToTheGame", {}, {{false, kReturn, 0, false}}},
    {"RepeatsOfAHeldKeyAfterTheUsualDelayStillDoNotCount",
     {kReturn},
     {{true, kReturn, 660, false}, {true, kReturn, 700, false}, {true, kReturn, 1650, false}}},
    {"AQuietSecondMeansItsReleaseWentElsewhere",
     {kSpace},
     {{true, kSpace, 300, false}, {true, kSpace, 1300, true}, {false, kSpace, 0, true}}},
    {"KeysAreGuardedEachOnItsOwn",
     {kSpace},
     {{true, kReturn, 100, false}, {true, kEscape, 450, true}, {true, kSpace, 460, false}, {false, kEscape, 0, true},
      {false, kReturn, 0, false}, {true, kReturn, 470, true}}},
};

INSTANTIATE_TEST_SUITE_P(Guard, KeyGuardCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
