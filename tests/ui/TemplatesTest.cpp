// Menu 128 and the dialog templates as shipped, their loaders, and the parsers on malformed data.
#include <gtest/gtest.h>

#include "res/ResourceTable.h"
#include "support/TestFiles.h"
#include "ui/Templates.h"

namespace {

using Kind = DialogControl::Kind;

// The path is resolved against the source tree, so these tests read the template files themselves
// and need no installed resources.
std::string resFile(const std::string& name) { return readWholeFile(sourceFile("res/ui/" + name)); }

// The checks run in layers: captions and ids of each popup first, then the zoom and volume
// submenus, then the check marks. The later blocks index into the menu without bounds checks and
// rely on the size asserts of the first loop.
TEST(MenuTemplate, TheShippedMenuHasTheCommandsAndKeys)
{
    MenuTemplate menu;
    ASSERT_TRUE(parseMenuTemplate(resFile("menu-128.txt"), menu));
    ASSERT_EQ(menu.size(), 6u);
    // An id of 0 marks an entry that opens a submenu; its children are compared in the blocks
    // further down. The " " row has no items because it is a bare top-level entry, not a popup.
    const std::vector<std::pair<std::string, std::vector<std::pair<uint16_t, std::string>>>> expected = {
        {"[mnu_game]",
         {{40001, "[mnu_game_new]"}, {40028, "[mnu_game_start]"}, {40039, "[mnu_game_pause]"}, {40063, "[mnu_game_best]"}, {40024, "[mnu_game_quit]"}}},
        {"[mnu_info]", {{40002, "[mnu_info_gamerules]"}, {40030, "[mnu_info_compoinfo]"}, {40006, "[mnu_info_brewco]"}}},
        {"[mnu_inet]",
         {{40007, "[mnu_inet_reg]"}, {40031, "[mnu_inet_send]"}, {40010, "[mnu_inet_brewco]"}, {40009, "[mnu_inet_client]"}}},
        {"[mnu_settings]",
         {{40032, "[mnu_settings_mus_on]"},
          {40033, "[mnu_settings_mus_off]"},
          {40034, "[mnu_settings_sfx_on]"},
          {40035, "[mnu_settings_sfx_off]"},
          {0, "[mnu_settings_mus_vol]"},
          {0, "[mnu_settings_sfx_vol]"},
          {40050, "[mnu_settings_mute]"},
          {0, "[mnu_settings_zoom]"},
          {40062, "[mnu_settings_fullscreen]"},
          {40047, "[mnu_settings_fill_on]"},
          {40048, "[mnu_settings_fill_off]"},
          {40060, "[mnu_settings_autopause_on]"},
          {40061, "[mnu_settings_autopause_off]"}}},
        {" ", {}},
        {"[mnu_lang]", {{40025, "[mnu_lang_eng]"}, {40026, "[mnu_lang_ger]"}}},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(menu[i].caption, expected[i].first);
        // A fatal assert, since the inner loop walks the parsed items and uses the same index into
        // the expected row; a longer parsed list would read past its end.
        ASSERT_EQ(menu[i].items.size(), expected[i].second.size()) << i;
        for (size_t j = 0; j < menu[i].items.size(); ++j) {
            EXPECT_EQ(menu[i].items[j].id, expected[i].second[j].first);
            EXPECT_EQ(menu[i].items[j].caption, expected[i].second[j].second);
            // Ties the two kinds of entry together: a non-zero id is a command and has no
            // children, while id 0 must have some. For [mnu_settings_zoom] both sides are false,
            // for [mnu_game_new] both are true.
            EXPECT_EQ(menu[i].items[j].items.empty(), menu[i].items[j].id != 0);
        }
    }
    EXPECT_EQ(menu[4].id, 65535);  // the spacer: no command
    // The zoom submenu: 1x to 4x, then larger, smaller and fit.
    const std::vector<std::pair<uint16_t, std::string>> zoom = {
        {40043, "[mnu_settings_zoom_1]"},  {40044, "[mnu_settings_zoom_2]"},   {40045, "[mnu_settings_zoom_3]"},
        {40046, "[mnu_settings_zoom_4]"},  {40040, "[mnu_settings_zoom_in]"}, {40041, "[mnu_settings_zoom_out]"},
        {40042, "[mnu_settings_zoom_fit]"},
    };
    // Popup 3 is [mnu_settings] and its entry 7, counted from 0, is [mnu_settings_zoom]. Inserting
    // an entry before it in the template shifts this index, the 4 + v below and the check-mark
    // conditions.
    const std::vector<MenuItemTemplate>& sub = menu[3].items[7].items;
    ASSERT_EQ(sub.size(), zoom.size());
    for (size_t j = 0; j < sub.size(); ++j) {
        EXPECT_EQ(sub[j].id, zoom[j].first);
        EXPECT_EQ(sub[j].caption, zoom[j].second);
    }
    // The volume submenus: "off" is the switch's own off command, then the four levels.
    const std::vector<std::pair<const char*, std::vector<uint16_t>>> volumes = {
        {"music", {40033, 40051, 40052, 40053, 40054}}, {"effects", {40035, 40056, 40057, 40058, 40059}}};
    // Both volume submenus use the same five captions, so only the command ids tell music from
    // effects.
    const char* levelKeys[] = {"[mnu_settings_vol_off]", "[mnu_settings_vol_25]", "[mnu_settings_vol_50]",
                               "[mnu_settings_vol_75]", "[mnu_settings_vol_100]"};
    for (size_t v = 0; v < volumes.size(); ++v) {
        SCOPED_TRACE(volumes[v].first);
        // Entries 4 and 5 of [mnu_settings] are the music and effects volumes, in the order of the
        // table above: v = 0 gives the music levels, v = 1 the effects levels.
        const std::vector<MenuItemTemplate>& levels = menu[3].items[4 + v].items;
        ASSERT_EQ(levels.size(), 5u);
        for (size_t j = 0; j < levels.size(); ++j) {
            // The first id of each list also occurs one level up: 40033 is [mnu_settings_mus_off]
            // and 40035 is [mnu_settings_sfx_off]. Command ids are therefore not unique within the
            // menu.
            EXPECT_EQ(levels[j].id, volumes[v].second[j]);
            EXPECT_EQ(levels[j].caption, levelKeys[j]);
            EXPECT_TRUE(levels[j].checkable);
        }
    }
    // Check marks: the sound switches, the mute, full screen, fill, background pause and the
    // languages; nothing else of the menu at its top level (the zoom submenu's 1x-4x have theirs too).
    for (size_t i = 0; i < menu.size(); ++i) {
        for (size_t j = 0; j < menu[i].items.size(); ++j) {
            // In popup 3 this leaves out j = 4, 5 and 7, the three entries that open submenus. j <
            // 4 covers the sound switches, 6 the mute, and 8 to 12 run from full screen to
            // background pause. Popup 5 holds the languages.
            const bool checks = (i == 3 && (j < 4 || j == 6 || j >= 8)) || i == 5;
            EXPECT_EQ(menu[i].items[j].checkable, checks) << menu[i].items[j].caption;
        }
    }
    // The four fixed zoom steps come first and can be marked; larger, smaller and fit at 4 to 6
    // cannot. The bound of 7 was established by the size assert on the zoom submenu.
    for (size_t j = 0; j < 7; ++j) EXPECT_EQ(menu[3].items[7].items[j].checkable, j < 4) << j;
}

// One expected control, with fields in the order the tables below fill them: id, kind, position,
// size, style bits, text.
struct ControlRow {
    int id;
    Kind kind;
    int x, y, w, h;
    unsigned style;
    const char* text;
};

// Expected header values of one dialog file plus its controls. The controls are compared by index,
// so they must stand in the order of the template, not sorted by id.
struct DialogCase {
    const char* file;
    int id, width, height;
    bool systemMenu;
    std::vector<ControlRow> controls;
};

TEST(DialogTemplate, TheShippedDialogsHaveTheirLayout)
{
    using S = DialogControl::Style;
    // Style shared by the one-line entry fields; the password field adds one more bit to it.
    // Styles are compared as whole values, so an extra bit fails the test just as a missing one
    // does.
    const unsigned field = S::Border | S::TabStop | S::AutoHScroll;
    // Each rectangle has to fit its dialog, or the parser refuses the file. In dialog 131 the
    // rightmost button ends at 161 + 71 = 232 of 236 and at 150 + 14 = 164 of 170. Overlap is
    // accepted: the edit fields lie inside their group boxes.
    const DialogCase cases[] = {
        {"dialog-129.txt", 129, 277, 169, false,
         {{1, Kind::DefaultButton, 111, 150, 50, 14, 0, "OK"},
          {1007, Kind::Edit, 7, 5, 263, 140, S::MultiLine | S::ReadOnly | S::VScroll, ""}}},
        {"dialog-135.txt", 135, 182, 85, true,
         {{6, Kind::DefaultButton, 26, 64, 50, 14, 0, "[yes]"},
          {7, Kind::Button, 101, 64, 50, 14, 0, "[no]"},
          {1009, Kind::Edit, 7, 7, 168, 47, S::MultiLine | S::ReadOnly, ""}}},
        {"dialog-131.txt", 131, 236, 170, false,
         {{1003, Kind::Edit, 11, 85, 215, 12, field, ""},
          {1004, Kind::Edit, 12, 117, 215, 12, field | S::Password, ""},
          {1, Kind::DefaultButton, 7, 150, 71, 14, 0, "[ok]"},
          {2, Kind::Button, 84, 150, 71, 14, 0, "[cancel]"},
          {1002, Kind::Button, 161, 150, 71, 14, 0, "[reg_newuser_btn]"},
          {1006, Kind::GroupBox, 7, 75, 225, 29, 0, "[reg_user_grp]"},
          {1008, Kind::GroupBox, 7, 106, 225, 31, 0, "[reg_passwd_grp]"},
          {1010, Kind::Static, 7, 7, 225, 65, 0, "[reg_body]"}}},
        {"dialog-380.txt", 380, 186, 167, true,
         {{1, Kind::DefaultButton, 29, 146, 50, 14, 0, "[sendgame_send]"},
          {2, Kind::Button, 108, 146, 50, 14, 0, "[cancel]"},
          {1015, Kind::GroupBox, 7, 77, 172, 28, 0, "[sendgame_sender]"},
          {1014, Kind::Edit, 13, 88, 160, 12, field, ""},
          {1016, Kind::GroupBox, 7, 109, 172, 28, 0, "[sendgame_recipient]"},
          {1017, Kind::Edit, 13, 120, 160, 12, field, ""},
          {1019, Kind::Static, 7, 7, 172, 66, 0, "[sendgame_body]"}}},
    };
    for (const DialogCase& c : cases) {
        SCOPED_TRACE(c.file);
        // A fresh object for each file, so a value left over from the previous dialog cannot
        // satisfy a check.
        DialogTemplate d;
        ASSERT_TRUE(parseDialogTemplate(resFile(c.file), d));
        EXPECT_EQ(d.id, c.id);
        EXPECT_EQ(d.width, c.width);
        EXPECT_EQ(d.height, c.height);
        EXPECT_EQ(d.systemMenu, c.systemMenu);
        EXPECT_EQ(d.title, "");
        EXPECT_EQ(d.fontName, "MS Sans Serif");
        EXPECT_EQ(d.fontSize, 8);
        // Must stop the test on a mismatch, because the loop indexes the parsed controls by the
        // expected count.
        ASSERT_EQ(d.controls.size(), c.controls.size());
        for (size_t i = 0; i < c.controls.size(); ++i) {
            const DialogControl& got = d.controls[i];
            const ControlRow& want = c.controls[i];
            EXPECT_EQ(got.id, want.id);
            EXPECT_EQ(got.kind, want.kind) << want.id;
            EXPECT_EQ(got.x, want.x) << want.id;
            EXPECT_EQ(got.y, want.y) << want.id;
            EXPECT_EQ(got.width, want.w) << want.id;
            EXPECT_EQ(got.height, want.h) << want.id;
            EXPECT_EQ(got.style, want.style) << want.id;
            EXPECT_EQ(got.text, want.text) << want.id;
        }
    }
}

// Covers what the loaders add to the parsers: lookup by type and id, a tolerated zero at the end,
// and the comparison of a dialog's own id with its resource id.
TEST(Templates, LoadersReadTheResourceTable)
{
    const std::string menu = "popup \"[a]\"\n item 7 \"[b]\"\n";
    // The last line has no line break, so this also shows that a text may end right after its
    // final token.
    const std::string dialog = "dialog 42 10 10\nbutton 1 0 0 10 10 \"x\"";
    std::string dialogWithZero = dialog;
    dialogWithZero += '\0';  // an embedder may terminate its texts
    const std::string wrongId = "dialog 43 10 10\n";
    // The id matches its resource entry and the button starts at 0, but 0 + 11 exceeds the width
    // of 10. The refusal thus comes from the parser, not from the id check.
    const std::string broken = "dialog 44 10 10\nbutton 1 0 0 11 10 \"too wide\"\n";
    // The entries hold raw pointers into the strings above, which must stay alive and unchanged
    // while the table is in use. The size of dialog 42 counts its closing zero.
    const ResourceEntry entries[] = {
        {ResourceType::Menu, 128, reinterpret_cast<const uint8_t*>(menu.data()), menu.size()},
        {ResourceType::Dialog, 42, reinterpret_cast<const uint8_t*>(dialogWithZero.data()), dialogWithZero.size()},
        {ResourceType::Dialog, 45, reinterpret_cast<const uint8_t*>(wrongId.data()), wrongId.size()},
        {ResourceType::Dialog, 44, reinterpret_cast<const uint8_t*>(broken.data()), broken.size()},
    };
    installResources(entries);
    const MenuTemplate m = loadMenu(128);
    ASSERT_EQ(m.size(), 1u);
    ASSERT_EQ(m[0].items.size(), 1u);
    EXPECT_EQ(m[0].items[0].id, 7);
    // An id without an entry yields an empty menu, whereas a dialog loader reports failure through
    // a result that tests false.
    EXPECT_TRUE(loadMenu(129).empty());
    const auto d = loadDialog(42);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->controls.size(), 1u);
    EXPECT_FALSE(loadDialog(45)) << "the file's id must match the resource id";
    EXPECT_FALSE(loadDialog(44));
    EXPECT_FALSE(loadDialog(1));
    // Empties the table before the local strings its entries point to go out of scope.
    installResources({});
}

TEST(Templates, QuotedTextsKeepEscapesAndLatin1Bytes)
{
    MenuTemplate menu;
    // Two layers of escaping meet here: C++ turns \\n into a backslash and an n, and the template
    // parser turns those into a line break. The byte DC reaches the parser raw. The tab indent and
    // the \r\n ending must be accepted too.
    ASSERT_TRUE(parseMenuTemplate("popup \"a \\\"b\\\" \\\\ c\\nd \xDC\"\n\titem 1 \"\"\r\n", menu));
    EXPECT_EQ(menu[0].caption, "a \"b\" \\ c\nd \xDC");
    EXPECT_EQ(menu[0].items[0].caption, "");
}

TEST(Templates, SubmenuInsideAPopup)
{
    MenuTemplate menu;
    ASSERT_TRUE(parseMenuTemplate("popup \"[a]\"\n item 1 \"x\"\n submenu \"[s]\"\n  item 2 \"y\"\n"
                                  "  item 3 \"z\"\n end\n item 4 \"w\"\n",
                                  menu));
    ASSERT_EQ(menu.size(), 1u);
    // The submenu counts as one entry of the popup: item 1, [s] and item 4 make three, while items
    // 2 and 3 belong to [s].
    ASSERT_EQ(menu[0].items.size(), 3u);
    EXPECT_EQ(menu[0].items[1].caption, "[s]");
    EXPECT_EQ(menu[0].items[1].id, 0);
    ASSERT_EQ(menu[0].items[1].items.size(), 2u);
    EXPECT_EQ(menu[0].items[1].items[1].id, 3);
    EXPECT_EQ(menu[0].items[2].id, 4);  // items after "end" belong to the popup again
}

TEST(Templates, ItemsMarkedCheckCanShowACheckMark)
{
    MenuTemplate menu;
    ASSERT_TRUE(parseMenuTemplate("popup \"[a]\"\n item 1 \"x\" check\n item 2 \"y\"\n submenu \"[s]\"\n"
                                  "  item 3 \"z\" check\n end\n",
                                  menu));
    ASSERT_EQ(menu[0].items.size(), 3u);
    EXPECT_TRUE(menu[0].items[0].checkable);
    EXPECT_FALSE(menu[0].items[1].checkable);
    // The mark of item 3 stays with that item; the submenu entry holding it does not become
    // checkable.
    EXPECT_FALSE(menu[0].items[2].checkable);
    EXPECT_TRUE(menu[0].items[2].items[0].checkable);
}

TEST(Templates, MalformedMenusAreRejected)
{
    // An item id of 0 is refused, which keeps 0 free to mean "opens a submenu" in the parsed menu.
    // Nesting stops at one level, and a popup or submenu needs at least one entry before the next
    // one starts or the text ends.
    const char* cases[] = {
        "",
        "# only a comment\n",
        "item 40001 \"[x]\"\n",                        // item before any popup
        "popup \"[a]\"\n",                              // popup without items
        "popup \"[a]\"\npopup \"[b]\"\n item 1 \"x\"",  // first popup empty
        "popup \"[a]\"\n top 5 \" \"\n",                // popup emptied by a top item
        "popup \"[a]\"\n item 0 \"x\"\n",               // id out of range
        "popup \"[a]\"\n item 65536 \"x\"\n",
        "popup \"[a]\"\n item -1 \"x\"\n",
        "popup \"[a]\"\n item 1x \"x\"\n",
        "popup \"[a]\"\n item 1 x\n",                   // caption not quoted
        "popup \"[a]\"\n item 1 \"x\" extra\n",
        "popup \"[a]\"\n item 1 \"x\" check check\n",
        "popup \"[a]\"\n item 1 \"x\" \"check\"\n",  // a quoted word is no mark
        "popup \"[a]\"\n item 1 \"x\"\n top 2 \" \" check\n",
        "popup \"[a]\" check\n item 1 \"x\"\n",
        "popup \"[a\n item 1 \"x\"\n",                  // unterminated quote
        "popup \"[a]\\t\"\n item 1 \"x\"\n",            // unknown escape
        "popup \"[a]\"\n item 1 \"x\\",                 // escape at the very end
        "popup \"[a]\"\"b\"\n item 1 \"x\"\n",          // text glued to text
        "popup \"[a]\"\n item 1 \"x\x01\"\n",           // control character in a text
        "popup \"[a]\"\n frob 1 \"x\"\n",
        "submenu \"[s]\"\n item 1 \"x\"\nend\n",                           // submenu outside a popup
        "popup \"[a]\"\n submenu \"[s]\"\n item 1 \"x\"\n",               // submenu never ended
        "popup \"[a]\"\n submenu \"[s]\"\n end\n",                         // empty submenu
        "popup \"[a]\"\n item 1 \"x\"\n end\n",                            // end without a submenu
        "popup \"[a]\"\n submenu \"[s]\"\n submenu \"[t]\"\n item 1 \"x\"\n end\n end\n",  // two deep
        "popup \"[a]\"\n submenu \"[s]\"\n item 1 \"x\"\npopup \"[b]\"\n item 2 \"y\"\n",  // popup inside
    };
    for (const char* text : cases) {
        MenuTemplate menu;
        EXPECT_FALSE(parseMenuTemplate(text, menu)) << text;
    }
    MenuTemplate menu;
    // The length of 25 is given because a plain literal would be cut at the zero. The parser would
    // then see an unterminated quote and refuse the text for that reason, leaving the zero itself
    // untested. Adjust the count when editing the text.
    EXPECT_FALSE(parseMenuTemplate(std::string_view("popup \"[a]\"\n item 1 \"x\0\"\n", 25), menu)) << "NUL";
}

TEST(Templates, MalformedDialogsAreRejected)
{
    // A complete, valid dialog by itself, as the end of this test confirms. Whatever makes a case
    // built on it fail is therefore in the lines appended to it.
    const std::string head = "dialog 5 100 50\n";
    // The bounds cases miss by a little: 95 + 10 = 105 passes the width of 100, and 45 + 10 = 55
    // passes the height of 50. In the duplicate case the second button fits at x = 20, so only the
    // repeated id is wrong.
    const std::string cases[] = {
        "",
        "title \"x\"\ndialog 5 100 50\n",              // header not first
        "dialog 5 100\n",
        "dialog 5 0 50\n",
        "dialog 5 40000 50\n",
        "dialog x 100 50\n",
        head + "dialog 6 100 50\n",                      // second header
        head + "title \"a\"\ntitle \"b\"\n",
        head + "title a\n",
        head + "font \"Sans\"\n",
        head + "font \"\" 8\n",
        head + "font \"Sans\" 0\n",
        head + "sysmenu\nsysmenu\n",
        head + "sysmenu now\n",
        head + "button 1 0 0 10 10\n",                   // no text
        head + "button 1 0 0 10 \"x\"\n",
        head + "button 1 0 0 0 10 \"x\"\n",              // zero width
        head + "button 1 95 0 10 10 \"x\"\n",            // leaves the dialog
        head + "button 1 0 45 10 10 \"x\"\n",
        head + "button 1 0 0 10 10 \"x\"\nbutton 1 20 0 10 10 \"y\"\n",  // duplicate id
        head + "button 70000 0 0 10 10 \"x\"\n",
        head + "knob 1 0 0 10 10 \"x\"\n",
        head + "edit 1 0 0 10 10 bold \"x\"\n",
        head + "edit 1 0 0 10 10 \"x\" border\n",        // text must come last
        head + "edit 1 0 0 10 10 \"unterminated\n",
    };
    for (const std::string& text : cases) {
        DialogTemplate d;
        EXPECT_FALSE(parseDialogTemplate(text, d)) << text;
    }
    DialogTemplate d;
    // Unlike a popup, which needs an entry, a dialog may consist of its header alone.
    EXPECT_TRUE(parseDialogTemplate(head + "# nothing else\n", d)) << "a dialog without controls is well formed";
    EXPECT_TRUE(d.controls.empty());
}

}  // namespace
