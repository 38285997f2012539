// Checked counters and number displays: tamper detection, bound storage, digit and icon rows.
#include <gtest/gtest.h>

#include "EngineTestUtil.h"
#include "engine/NumberDisplay.h"

using namespace enginetest;

namespace {
// A failed counter check raises the global flag and later good reads leave it raised, so it is
// cleared on both sides of each test. Otherwise a mismatch made on purpose in one test would show
// up in the next.
struct CounterTest : ::testing::Test {
    void SetUp() override { global::tamperFlag = 0; }
    void TearDown() override { global::tamperFlag = 0; }
};
}  // namespace

TEST_F(CounterTest, NewCounterPassesItsCheck)
{
    CheckedCounter c;
    EXPECT_EQ(c.Get(), 0);
    c.Add(10);
    EXPECT_EQ(c.Get(), 10);
    c.Add(-25);
    EXPECT_EQ(c.Get(), -15);
    c.Set(INT32_MAX);
    c.Add(1);  // wraps like 32-bit arithmetic
    EXPECT_EQ(c.Get(), INT32_MIN);
    EXPECT_EQ(global::tamperFlag, 0);
}

TEST_F(CounterTest, ValueIsNotStoredInTheClear)
{
    CheckedCounter c;
    c.Set(1200);
    // The stored word must differ from the plain number, yet Decode has to recover it exactly, and
    // the check word is a function of the stored word rather than of the decoded value.
    EXPECT_NE(c.valueWord(), 1200u);
    EXPECT_EQ(CheckedCounter::Decode(c.valueWord()), 1200);
    EXPECT_EQ(c.checkWord(), CheckedCounter::CheckOf(c.valueWord()));
}

TEST_F(CounterTest, BindStorageCopiesThePair)
{
    CheckedCounter c;
    c.Set(42);
    const uint32_t word = c.valueWord(), check = c.checkWord();
    uint32_t valueWord = 0, checkWord = 0;
    // Binding moves a live counter: the two zeroed words receive the existing pair, so 42 survives
    // without raising the flag. Later writes land in the bound words, which is why decoding the
    // local variable gives 43 after the Add.
    c.BindStorage(&valueWord, &checkWord);
    EXPECT_EQ(valueWord, word);
    EXPECT_EQ(checkWord, check);
    EXPECT_EQ(c.Get(), 42);
    c.Add(1);
    EXPECT_EQ(CheckedCounter::Decode(valueWord), 43);
    EXPECT_EQ(global::tamperFlag, 0);
}

TEST_F(CounterTest, OutsideWritesAreDetected)
{
    struct Case {
        const char* name;
        bool writeValue;  // else the check word
    };
    for (const Case c : {Case{"value word", true}, Case{"check word", false}}) {
        global::tamperFlag = 0;
        CheckedCounter counter;
        uint32_t valueWord = 0, checkWord = 0;
        counter.BindStorage(&valueWord, &checkWord);
        counter.Set(500);
        ASSERT_EQ(global::tamperFlag, 0);
        // Encode(9999) is a well-formed value word, but the check word still belongs to 500, so
        // only the disagreement between the two gives it away. Get reports the mismatch through
        // the flag and still returns what the value word decodes to: 9999 here, or 500 when just
        // the check word was changed.
        if (c.writeValue)
            valueWord = CheckedCounter::Encode(9999);
        else
            checkWord ^= 1;
        const int32_t seen = counter.Get();
        EXPECT_EQ(seen, c.writeValue ? 9999 : 500) << c.name;
        EXPECT_EQ(global::tamperFlag, 1) << c.name;
    }
}

TEST_F(CounterTest, FailedCheckStillDoesTheWork)
{
    CheckedCounter counter;
    uint32_t valueWord = 0, checkWord = 0;
    counter.BindStorage(&valueWord, &checkWord);
    // The counter holds 0, and flipping bit 4 of its encoded word makes it decode to 16. Add
    // checks the pair, raises the flag, then carries on from 16 and stores 21 with a matching
    // check word.
    valueWord ^= 0x10;
    counter.Add(5);
    EXPECT_EQ(global::tamperFlag, 1);
    EXPECT_EQ(counter.Get(), 16 + 5);  // the altered value plus 5
    global::tamperFlag = 0;
    counter.Get();
    EXPECT_EQ(global::tamperFlag, 0);  // the write made the pair consistent again
    checkWord = 0;
    // Set does not need the old value but still checks the old pair before overwriting it, so
    // damage is not silently erased by a write.
    counter.Set(7);
    EXPECT_EQ(global::tamperFlag, 1);
    EXPECT_EQ(counter.Get(), 7);
}

TEST_F(CounterTest, SingleBitChangesNeverPassTheCheck)
{
    CheckedCounter counter;
    uint32_t valueWord = 0, checkWord = 0;
    counter.BindStorage(&valueWord, &checkWord);
    for (int32_t v : {0, 1, 10000, -1}) {
        for (int bit = 0; bit < 32; ++bit) {
            counter.Set(v);
            // The flag must be cleared after Set, not before: Set checks the pair altered in the
            // previous pass and can raise the flag itself, which would hide a flip that Get failed
            // to notice.
            global::tamperFlag = 0;
            valueWord ^= 1u << bit;
            counter.Get();
            EXPECT_EQ(global::tamperFlag, 1) << v << " bit " << bit;
        }
    }
}

namespace {
// Digit frames 12 x 15; frame d is filled with colour 100 + d.
std::unique_ptr<FrameSet> digitFrames()
{
    // Frames are appended in digit order so that a frame's index equals its digit. Colours start
    // at 100, which keeps every digit distinct from the canvas background of 0.
    auto set = std::make_unique<FrameSet>();
    for (int d = 0; d < 10; ++d) set->append(solidImage(12, 15, uint8_t(100 + d)));
    return set;
}

// The colours at the left edge of each run of non-background pixels along row y.
std::vector<std::pair<int, int>> runsAlong(const Image& img, int y)
{
    std::vector<std::pair<int, int>> out;  // (x, colour)
    int prev = 0;
    for (int x = 0; x < img.width; ++x) {
        const int v = img.pixelAt(x, y);
        // A run starts where the colour changes to something other than 0. Pixels 0 101 101 0 102
        // give (1, 101) and (4, 102). Equal neighbours with no gap between them merge into one
        // run, so same-coloured images need spacing to be counted separately.
        if (v != 0 && v != prev) out.push_back({x, v});
        prev = v;
    }
    return out;
}
}  // namespace

TEST_F(CounterTest, DigitRowAlignment)
{
    struct Case {
        int32_t align;
        int x0;
    };
    // The row width includes a spacing column after the last digit: 4 * (12 + 1) = 52. Align 0
    // centres it at 200 - 26 = 174, align 2 ends it at 200 with a start of 148, and 1 or an
    // unlisted value such as 7 starts at 200.
    for (const Case c : {Case{0, 174}, Case{2, 148}, Case{1, 200}, Case{7, 200}}) {
        auto digits = digitFrames();
        NumberDisplay display(digits.get());
        EXPECT_EQ(display.kind, SceneNode::KindNumber);
        EXPECT_EQ(display.spacing, 0);
        EXPECT_EQ(display.align, 1);
        auto target = canvas(420, 40);
        display.target = target.get();
        display.Set(1234);
        display.spacing = 1;
        display.align = c.align;
        display.SetXY(200, 10);
        display.Draw();
        EXPECT_EQ(runsAlong(*target, 10),
                  (std::vector<std::pair<int, int>>{{c.x0, 101}, {c.x0 + 13, 102}, {c.x0 + 26, 103}, {c.x0 + 39, 104}}))
            << "align " << c.align;
        EXPECT_EQ(target->pixelAt(c.x0, 9), 0);  // the row's top edge is iy
        EXPECT_EQ(target->pixelAt(c.x0, 24), 101);
        EXPECT_EQ(target->pixelAt(c.x0 + 12, 10), 0);  // the spacing column
    }
}

TEST_F(CounterTest, DigitRowOfZeroAndNegative)
{
    // A negative value is drawn as a single 0, with no sign and no digits of its magnitude.
    for (int32_t v : {0, -57}) {
        auto digits = digitFrames();
        NumberDisplay display(digits.get());
        auto target = canvas(100, 20);
        display.target = target.get();
        display.Set(v);
        display.SetXY(5, 2);
        display.Draw();
        EXPECT_EQ(runsAlong(*target, 2), (std::vector<std::pair<int, int>>{{5, 100}})) << v;
    }
}

TEST_F(CounterTest, IconRowClampsToMaxIcons)
{
    struct Case {
        int32_t value;
        int icons;
    };
    for (const Case c : {Case{9, 6}, Case{6, 6}, Case{3, 3}, Case{0, 0}, Case{-2, 0}}) {
        auto icon = solidImage(18, 19, 77);
        NumberDisplay lives(icon.get(), 6);
        EXPECT_EQ(lives.spacing, 3);
        EXPECT_TRUE(lives.iconMode);
        auto target = canvas(420, 40);
        lives.target = target.get();
        lives.Set(c.value);
        lives.SetXY(250, 5);
        lives.Draw();
        const auto runs = runsAlong(*target, 5);
        ASSERT_EQ(int(runs.size()), c.icons) << c.value;
        // Each icon advances by 18 pixels plus the spacing of 3. That gap also keeps the equally
        // coloured icons apart as separate runs.
        for (int i = 0; i < c.icons; ++i) EXPECT_EQ(runs[i].first, 250 + 21 * i);
    }
}

TEST_F(CounterTest, IconRowCentredAndRightAligned)
{
    auto icon = solidImage(18, 19, 77);
    // Three icons take 3 * 21 = 63 pixels including the trailing gap. Centring halves that with
    // integer division to 31, so the row starts at 219; right alignment starts it at 187.
    for (auto [align, x0] : {std::pair{0, 250 - 63 / 2}, std::pair{2, 250 - 63}}) {
        NumberDisplay lives(icon.get(), 6);
        auto target = canvas(420, 40);
        lives.target = target.get();
        lives.align = align;
        lives.Set(3);
        lives.SetXY(250, 5);
        lives.Draw();
        EXPECT_EQ(runsAlong(*target, 5).front().first, x0) << align;
    }
}

TEST_F(CounterTest, WithoutTargetDigitsOrIconNothingIsDrawnOrTouched)
{
    enum class Missing { Target, DigitSet, DigitFrames, Icon };
    for (const Missing missing : {Missing::Target, Missing::DigitSet, Missing::DigitFrames, Missing::Icon}) {
        SCOPED_TRACE(int(missing));
        auto digits = missing == Missing::DigitFrames ? std::make_unique<FrameSet>() : digitFrames();
        // Frame 7 differs from the digit 5 set below, so a stray selection while drawing would be
        // visible. The index is read back because the set is empty in one of the cases.
        digits->select(7);
        const int32_t selected = digits->currentIndex();
        std::unique_ptr<NumberDisplay> display;
        if (missing == Missing::Icon)
            display = std::make_unique<NumberDisplay>(nullptr, 6);
        else
            display = std::make_unique<NumberDisplay>(missing == Missing::DigitSet ? nullptr : digits.get());
        auto target = canvas(60, 20);
        display->target = missing == Missing::Target ? nullptr : target.get();
        display->Set(5);
        display->SetXY(30, 5);
        display->Draw();
        EXPECT_EQ(display->Get(), 5);
        EXPECT_TRUE(runsAlong(*target, 5).empty());
        // Drawing digits selects each one in turn; with nowhere to draw the set is left alone.
        EXPECT_EQ(digits->currentIndex(), selected);
    }
}
