// Command buttons and the column: captions, sizes, layout, offsets and the command of a button.
#include <gtest/gtest.h>

#include "UiFixture.h"

namespace {

// Checks a command button on its own, then the column that a ButtonBar makes of several. A button
// first holds caption, size and layout position as plain values; createWindow turns them into a
// window in NullWindowSystem, whose recorded state the tests read back. A bar needs layoutFrom
// before addButton, because the layout supplies the position and width of its buttons. The tests
// named Column run on the startup column, which UiFixture provides as `bar` and `ws`.
TEST(CommandButton, CaptionLimitAndSize)
{
    // 49 characters is the longest caption taken; with 50 or more, the constructor and setCaption
    // both put a fixed text in its place.
    CommandButton b(std::string(49, 'a'), 7);
    EXPECT_EQ(b.caption(), std::string(49, 'a'));
    EXPECT_EQ(b.commandId(), 7);
    EXPECT_EQ(b.width(), 100);
    EXPECT_EQ(b.height(), 30);
    EXPECT_EQ(b.ix, 0);
    EXPECT_EQ(b.iy, 0);
    // Handle 0 means that no window has been made yet.
    EXPECT_EQ(b.buttonWindow(), 0);
    b.setCaption(std::string(50, 'b'));
    EXPECT_EQ(b.caption(), "caption to long");
    CommandButton tooLong(std::string(80, 'c'), 1);
    EXPECT_EQ(tooLong.caption(), "caption to long");
    // For a caption without a line feed the height decides: 45 is still one line, 46 allows
    // several.
    b.setSize(130, 45);
    EXPECT_FALSE(b.multiLine());
    b.setSize(130, 46);
    EXPECT_TRUE(b.multiLine());
}

TEST(CommandButton, WindowFollowsCaptionAndOffset)
{
    NullWindowSystem ws;
    CommandButton b("one\ntwo", 40002);
    b.moveByOffset(5, 5);  // no window yet: nothing to move
    b.setCaption("short");
    b.setSize(130, 38);
    b.SetXY(422, 2);
    b.createWindow(&ws);
    ASSERT_EQ(ws.buttons.size(), 1u);
    const auto* w = ws.button(b.buttonWindow());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->caption, "short");
    // The line feed of the first caption has no effect any more, as the window is made from
    // "short".
    EXPECT_FALSE(w->multiLine);
    EXPECT_EQ(w->x, 422);
    EXPECT_EQ(w->y, 2);
    EXPECT_EQ(w->width, 130);
    EXPECT_EQ(w->height, 38);
    b.setCaption("changed");
    EXPECT_EQ(w->caption, "changed");
    // 422 + 110 = 532 and 2 + 90 = 92; the size stays as it was.
    b.moveByOffset(110, 90);
    EXPECT_EQ(w->x, 532);
    EXPECT_EQ(w->y, 92);
    EXPECT_EQ(w->width, 130);
    b.moveByOffset(0, 0);
    EXPECT_EQ(w->x, 422) << "offsets are from the layout position, not cumulative";
    b.createWindow(&ws);
    EXPECT_EQ(ws.buttons.size(), 1u) << "a second createWindow makes no second button";

    CommandButton twoLines("Info about\ncompetition", 40030);
    // At 38 the button is too low to get two lines by its height, so the line feed alone brings
    // them.
    twoLines.setSize(130, 38);
    twoLines.createWindow(&ws);
    EXPECT_TRUE(ws.button(twoLines.buttonWindow())->multiLine) << "a line feed asks for two lines";
}

using Column = UiFixture;

TEST_F(Column, LayoutOfTheStartupColumn)
{
    // The steps between the tops are 38, 49, 48, 38, 38 and 59.
    const int tops[] = {2, 40, 89, 137, 175, 213, 272};
    const auto buttons = bar.buttons();
    ASSERT_EQ(buttons.size(), 7u);
    ASSERT_EQ(ws.buttons.size(), 7u);
    for (size_t i = 0; i < buttons.size(); ++i) {
        const auto* w = ws.button(buttons[i]->buttonWindow());
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->x, 422);
        EXPECT_EQ(w->y, tops[i]);
        EXPECT_EQ(w->width, 130);
        EXPECT_EQ(w->height, startupButtons()[i].height);
        // No language has been set, so the captions are still the table keys.
        EXPECT_EQ(w->caption, startupButtons()[i].key);
        EXPECT_EQ(w->multiLine, startupButtons()[i].height > 45) << i;
    }
    EXPECT_EQ(tops[6] + 28, 300) << "the column ends with the picture";
    // The button width of 130 plus 2.
    EXPECT_EQ(bar.reservedWidth(), 132);
    EXPECT_EQ(bar.size(), 7u);
}

TEST_F(Column, FindCommandMapsButtonWindowsToCommands)
{
    for (CommandButton* b : bar.buttons()) EXPECT_EQ(bar.findCommand(b->buttonWindow()), b->commandId());
    EXPECT_EQ(bar.findCommand(buttonFor(40007).handle), 40007);
    // The filler's own command is 0, the same value findCommand returns for an unknown handle, so
    // callers can take 0 as "nothing to do".
    EXPECT_EQ(bar.findCommand(buttonFor(0).handle), 0) << "the filler gives no command";
    EXPECT_EQ(bar.findCommand(9999), 0) << "no such button";
    EXPECT_EQ(bar.findCommand(0), 0);
}

TEST_F(Column, MoveAllKeepsTheColumnBesideThePicture)
{
    // The offset is added to the layout position, so x becomes 422 + 110 = 532 and each top grows
    // by 90.
    bar.moveAll(110, 90);
    const int tops[] = {2, 40, 89, 137, 175, 213, 272};
    for (size_t i = 0; i < ws.buttons.size(); ++i) {
        EXPECT_EQ(ws.buttons[i].x, 532);
        EXPECT_EQ(ws.buttons[i].y, tops[i] + 90);
    }
}

TEST(ButtonBar, AddingBeforeLayoutIsIgnored)
{
    ButtonBar bar;
    // Without a layout there is no place for the button, so the call returns null and the bar
    // stays empty; callers must expect that.
    EXPECT_EQ(bar.addButton("[bgrp_reg]", 40007, 48), nullptr);
    EXPECT_EQ(bar.size(), 0u);
    bar.layoutFrom(10, 20, 50);
    CommandButton* later = bar.addButton("[bgrp_reg]", 40007, 48);
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(bar.size(), 1u);
    EXPECT_EQ(bar.buttons(), std::vector<CommandButton*>{later});
    // The first button sits right at the layout's origin and takes its width; the height of 48
    // makes it multi-line.
    EXPECT_EQ(later->ix, 10);
    EXPECT_EQ(later->iy, 20);
    EXPECT_EQ(later->width(), 50);
    EXPECT_TRUE(later->multiLine());
    EXPECT_EQ(bar.reservedWidth(), 52);
}

}  // namespace
