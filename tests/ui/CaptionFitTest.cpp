// Fitting the button column's captions: line breaks, the one font size of the column, and the
// start-up column at every zoom in both languages with a measurer of known widths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "UiFixture.h"
#include "gfx/Zoom.h"
#include "ui/CaptionFit.h"

namespace {

// Widths proportional to the point size: narrow letters and punctuation 0.3 of it, wide capitals
// 0.9, every other character 0.6; lines 1.5 of the size apart.
int advanceTenths(char c)
{
    // Integer tenths keep the sum over a line exact, so rounding happens a single time, in
    // width().
    if (std::string_view(" .,:/il!|'").find(c) != std::string_view::npos) return 3;
    if (std::string_view("MWmw").find(c) != std::string_view::npos) return 9;
    return 6;
}

// Without a window system the measurer serves the tests that need no buttons: startSize falls back
// to the base size and room reports no button. show goes through ws_ directly, so it needs a
// window.
class ProportionalText : public ButtonText {
public:
    explicit ProportionalText(NullWindowSystem* ws = nullptr) : ws_(ws) {}
    int width(const std::string& line, double pointSize) const override
    {
        int tenths = 0;
        for (char c : line) tenths += advanceTenths(c);
        // At 10 points the tenths equal whole pixels: "How to play" adds up to 60 and is 60 wide.
        // Rounding up keeps a fraction of a pixel from passing as fitting.
        return int(std::ceil(tenths * pointSize / 10));
    }
    int lineHeight(double pointSize) const override { return int(std::ceil(1.5 * pointSize)); }
    double startSize() const override { return kBaseSize * (ws_ ? ws_->zoom : 1); }
    // Gives the room for text inside a button: the frame comes off the width, the height stays
    // whole. For an unknown handle it returns false and leaves both outputs as they were.
    bool room(int handle, int& width, int& height) const override
    {
        const NullWindowSystem::Button* b = ws_ ? ws_->button(handle) : nullptr;
        if (!b) return false;
        width = b->width - kFrame;
        height = b->height;
        return true;
    }
    void show(int handle, const std::string& label, double pointSize) override
    {
        for (NullWindowSystem::Button& b : ws_->buttons)
            if (b.handle == handle) {
                // The button's caption is left alone, so a test can compare the fitted label with
                // the text it came from.
                b.label = label;
                b.pointSize = pointSize;
            }
    }

    static constexpr double kBaseSize = 9;
    static constexpr int kFrame = 12;

private:
    NullWindowSystem* ws_;
};

// The caption's characters without the breaks: what the player reads.
std::string withoutBreaks(std::string text)
{
    // Spaces have to go as well as line feeds, because wrapping puts a line feed in the place of a
    // space: "game\nto" and "game to" both become "gameto".
    std::erase_if(text, [](char c) { return c == '\n' || c == ' '; });
    return text;
}

// A space given as breakAfter gives way to the line feed, while a dot stays at the end of its
// line.
struct WrapCase {
    const char* name;
    const char* text;
    int width;
    char breakAfter;
    const char* expected;
};

const WrapCase kWraps[] = {
    {"words go on the next line at a space", "Send the game to a friend", 80, ' ', "Send the game\nto a friend"},
    {"a line exactly as wide as the room stays whole", "How to play", 60, ' ', "How to play"},
    {"a word wider than the room stays whole", "Informationen zum", 20, ' ', "Informationen\nzum"},
    {"a break of the caption is kept", "Rules of\ncompetition", 200, ' ', "Rules of\ncompetition"},
    {"an address breaks after its dots", "www.example-shop.com", 40, '.', "www.\nexample-shop.\ncom"},
    {"an address that fits stays whole", "www.a.de", 200, '.', "www.a.de"},
    {"nothing stays nothing", "", 10, ' ', ""},
};

TEST(CaptionWrap, BreaksBetweenWordsWhereTheRoomEnds)
{
    const ProportionalText text;
    for (const WrapCase& c : kWraps) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(captions::wrapToWidth(c.text, c.width, c.breakAfter, 10, text), c.expected);
    }
}

TEST(CaptionFit, OneSizeForTheColumnTheLargestAtWhichEveryCaptionFits)
{
    const ProportionalText text;
    // "Spielstand speichern" is 20 characters: 10 points need 112, 8 points 90.
    const std::vector<captions::Box> boxes = {
        {"Spielanleitung", false, 95, 38},
        {"Spielstand speichern", false, 95, 38},
    };
    // At 10 points the second caption is 108 wide against room for 95, while "Spielanleitung"
    // takes 72. The longer one therefore sets the size for both.
    const captions::Fitted fitted = captions::fit(boxes, 10, text);
    ASSERT_EQ(fitted.labels.size(), 2u);
    EXPECT_EQ(fitted.labels[0], "Spielanleitung");
    // The single line breaks nowhere (it has no dot), so the size comes down until it fits.
    EXPECT_EQ(fitted.labels[1], "Spielstand speichern");
    EXPECT_LT(fitted.pointSize, 10);
    // The two checks bracket the result: the caption fits at the chosen size, and one kSizeStep
    // more is too much. The label is built anew for the larger size because line breaks depend on
    // it.
    EXPECT_TRUE(captions::fits(boxes[1], fitted.labels[1], fitted.pointSize, text));
    EXPECT_FALSE(captions::fits(boxes[1], captions::label(boxes[1], fitted.pointSize + captions::kSizeStep, text),
                                fitted.pointSize + captions::kSizeStep, text));
}

TEST(CaptionFit, SizesStayWithinTheirLimits)
{
    const ProportionalText text;
    struct Case {
        const char* name;
        captions::Box box;
        double start;
        double expected;
    };
    // In the last case the text breaks into two lines of 15 each, which is 30 of the 60 available,
    // so the size can stay at 10.
    const Case cases[] = {
        {"fitting at once keeps the start size", {"Go", false, 100, 40}, 12, 12},
        {"a start below the smallest size begins at it", {"Go", false, 100, 40}, 3, captions::kSmallestSize},
        {"what never fits ends at the smallest size", {"Spielanleitung", false, 10, 5}, 12, captions::kSmallestSize},
        {"a multi-line caption breaks before it shrinks", {"Send the game to a friend", true, 80, 60}, 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Doubles are compared exactly: a start size or limit has to come back unchanged.
        EXPECT_EQ(captions::fit({c.box}, c.start, text).pointSize, c.expected);
    }
}

class ColumnCaptions : public UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        // The window holds a pointer to text, and text one to the window; as members of the
        // fixture both live through the test body.
        ws.captionText = &text;
    }
    ProportionalText text{&ws};
};

TEST_F(ColumnCaptions, EveryCaptionFitsAtEveryZoomInBothLanguages)
{
    for (uint32_t language : {Language::German, Language::English}) {
        // Starts over for each language, because the sizes of one language's captions say nothing
        // about the other's.
        double previousSize = 0;
        for (int z = zoom::kMin; z <= zoom::kMax; ++z) {
            SCOPED_TRACE("language " + std::to_string(language) + ", zoom " + std::to_string(z));
            // The order matters: first the captions, then the zoom that startSize reads, then the
            // placing that lays out the column for that zoom.
            strings.setLanguage(builtinTable(language));
            ws.setZoom(z);
            bar.placeAll(z, 1, 0, 0);
            const double size = ws.buttons.front().pointSize;
            EXPECT_GE(size, captions::kSmallestSize);
            EXPECT_LE(size, ProportionalText::kBaseSize * z);
            EXPECT_GE(size, previousSize) << "larger buttons never get a smaller font";
            previousSize = size;
            // Below the start size, some caption must have ruled out the next larger one. The flag
            // then starts true, and a caption that fails one step higher clears it; if it survives
            // the loop, the column was shrunk too far. At the start size there is nothing larger
            // to try.
            bool tighterFits = size < ProportionalText::kBaseSize * z;
            for (const NullWindowSystem::Button& b : ws.buttons) {
                SCOPED_TRACE(b.caption);
                EXPECT_EQ(b.pointSize, size);
                EXPECT_EQ(withoutBreaks(b.label), withoutBreaks(b.caption));
                // The same room as ProportionalText::room reports, worked out from the window's
                // button.
                const captions::Box box{b.caption, b.multiLine, b.width - ProportionalText::kFrame, b.height};
                EXPECT_TRUE(captions::fits(box, b.label, size, text)) << b.label;
                const double larger = size + captions::kSizeStep;
                if (captions::fits(box, captions::label(box, larger, text), larger, text)) continue;
                tighterFits = false;
            }
            EXPECT_FALSE(tighterFits) << "a larger size fits every caption";
        }
    }
}

TEST_F(ColumnCaptions, ALanguageSwitchRefitsTheCaptions)
{
    strings.setLanguage(builtinTable(Language::English));
    // The reference is kept across the switches, so the test relies on buttons being changed in
    // place.
    const NullWindowSystem::Button& send = buttonFor(40031);
    EXPECT_EQ(send.label, "Send the game\nto a friend");
    strings.setLanguage(builtinTable(Language::German));
    // Where the German lines break is left open here, so the comparison ignores it.
    EXPECT_EQ(withoutBreaks(send.label), withoutBreaks("Schicken Sie das Spiel einem Bekannten"));
    strings.restoreButtons();
    EXPECT_EQ(send.label, "[bgrp_send]");
}

}  // namespace
