// Table parsing and lookup, the two built-in tables, and switching languages on menu and buttons.
#include <gtest/gtest.h>

#include <memory>

#include "UiFixture.h"
#include "platform/Latin1.h"

namespace {

// Follows the interface texts from table source to screen. Small handwritten tables check how
// StringTable splits entries, the built-in tables are checked for keys, wording and line breaks,
// and the TableSource tests cover the step from UTF-8 source to finished Latin-1 table. The
// Switching tests pass a table to setLanguage and read the menu and button texts back from the
// window system. What they rely on throughout is that StringTable remembers the key behind each
// text, so a switch starts from the keys and not from what is currently shown.
const std::string kMissing = "[translation missing]";

// The keys of both tables, in their order.
const std::vector<std::string> kKeys = {
    "[txt_info_gamerules_head]", "[txt_info_gamerules_body]", "[txt_info_compoinfo_head]", "[txt_info_compoinfo_body]",
    "[txt_info_comporules_head]", "[txt_info_comporules_body]", "[txt_info_brewco_head]", "[txt_info_brewco_body]",
    "[ok]", "[cancel]", "[yes]", "[no]", "[regquery_head]", "[regquery_body]", "[regquery_score]", "[reg_head_begin]", "[reg_head_end]",
    "[reg_body]", "[reg_newuser_btn]", "[reg_sending_btn]", "[reg_again_btn]", "[reg_user_grp]", "[reg_passwd_grp]",
    "[regok_head]", "[regok_body]", "[mnu_game]", "[mnu_game_new]", "[mnu_game_start]", "[mnu_game_pause]",
    "[mnu_game_quit]",
    "[mnu_info]", "[mnu_info_gamerules]", "[mnu_info_compoinfo]", "[mnu_info_comporules]", "[mnu_info_brewco]",
    "[mnu_inet]", "[mnu_inet_reg]", "[mnu_inet_send]", "[mnu_inet_brewco]", "[mnu_inet_client]", "[mnu_settings]",
    "[mnu_settings_mus_on]", "[mnu_settings_mus_off]", "[mnu_settings_sfx_on]", "[mnu_settings_sfx_off]",
    "[mnu_settings_mus_vol]", "[mnu_settings_sfx_vol]", "[mnu_settings_vol_off]", "[mnu_settings_vol_25]",
    "[mnu_settings_vol_50]", "[mnu_settings_vol_75]", "[mnu_settings_vol_100]", "[mnu_settings_mute]",
    "[mnu_settings_zoom]", "[mnu_settings_zoom_1]", "[mnu_settings_zoom_2]", "[mnu_settings_zoom_3]",
    "[mnu_settings_zoom_4]", "[mnu_settings_zoom_in]", "[mnu_settings_zoom_out]", "[mnu_settings_zoom_fit]",
    "[mnu_settings_fill_on]", "[mnu_settings_fill_off]", "[mnu_settings_autopause_on]", "[mnu_settings_autopause_off]",
    "[mnu_lang]", "[mnu_lang_eng]", "[mnu_lang_ger]", "[bgrp_gamerules]", "[bgrp_compoinfo]", "[bgrp_comporules]",
    "[bgrp_reg]", "[bgrp_send]", "[bgrp_brewcowww]", "[bgrp_clientwww]", "[sendgame_head]", "[sendgame_body]",
    "[sendgame_sender]", "[sendgame_recipient]", "[sendgame_send]", "[sent_head]", "[sent_body]",
    "[regclosed_head]", "[regclosed_body]", "[settings_unsaved_head]", "[settings_unsaved]",
    "[reg_fail_unreachable]", "[reg_fail_refused]", "[reg_fail_member]", "[reg_fail_password]", "[reg_password_btn]",
    "[sendgame_bad_address]", "[sent_opened_head]", "[sent_opened_body]", "[mnu_settings_fullscreen]",
    "[regproof_refused_head]", "[regproof_refused_body]", "[lang_code]", "[sound_none]", "[sound_none_mark]",
    "[warn_mug_broke]", "[warn_guest_at_bar]", "[warn_empty_mug_fell]",
    "[mnu_game_best]", "[best_head]", "[best_col_place]", "[best_col_name]", "[best_col_score]", "[best_col_level]",
    "[best_col_date]", "[best_none]", "[best_name_head]", "[best_name_body]", "[best_name_anon]",
};

std::unique_ptr<StringTable> loaded(const std::string& table)
{
    // setLanguage takes the text of a table, not a language number. With no window or buttons
    // attached it just fills the lookup.
    auto t = std::make_unique<StringTable>();
    t->setLanguage(table);
    return t;
}

TEST(StringTableParse, EntriesAndTheirEdges)
{
    struct Case {
        const char* what;
        std::string table;
        std::string key;
        std::string expected;
    };
    // An entry is |key|, the key, |str| and the text, which runs to the next |key|, a zero byte or
    // the end; a second |str| is ordinary text. The rows with a zero byte pass the length 29 (14 +
    // 1 + 14) because a string built from the bare literal would stop at the zero. If a key is
    // followed by another |key| before its |str|, parsing ends there, so [a] survives and [c] is
    // lost.
    const Case cases[] = {
        {"plain", "|key|[a]|str|A|key|[b]|str|B", "[a]", "A"},
        {"last runs to the end", "|key|[a]|str|A|key|[b]|str|B\r\nend", "[b]", "B\r\nend"},
        {"empty text", "|key|[a]|str||key|[b]|str|B", "[a]", ""},
        {"empty last text", "|key|[a]|str|A|key|[b]|str|", "[b]", ""},
        {"first of two equal keys", "|key|[a]|str|1|key|[a]|str|2", "[a]", "1"},
        {"case-sensitive", "|key|[a]|str|A", "[A]", kMissing},
        {"brackets are part of the key", "|key|[ok]|str|OK", "ok", kMissing},
        {"text holding the text marker", "|key|[a]|str|x|str|y", "[a]", "x|str|y"},
        {"preamble ignored", "notes\r\n|key|[a]|str|A", "[a]", "A"},
        {"stops at a zero byte", std::string("|key|[a]|str|A\0|key|[b]|str|B", 29), "[a]", "A"},
        {"nothing after the zero byte", std::string("|key|[a]|str|A\0|key|[b]|str|B", 29), "[b]", kMissing},
        {"a key without text ends the table", "|key|[a]|str|A|key|[b]|key|[c]|str|C", "[a]", "A"},
        {"  ... and drops what follows", "|key|[a]|str|A|key|[b]|key|[c]|str|C", "[c]", kMissing},
        {"a key marker alone at the end", "|key|[a]|str|A|key|", "[a]", "A"},
        {"no entries", "plain text", "plain text", kMissing},
        {"empty", "", "", kMissing},
        {"truncated marker", "|ke", "", kMissing},
    };
    for (const Case& c : cases) {
        const auto t = loaded(c.table);
        EXPECT_EQ(t->lookup(c.key), c.expected) << c.what;
    }
    // The count shows that the broken [b] is not kept as an entry with an empty text.
    EXPECT_EQ(loaded("|key|[a]|str|A|key|[b]|key|[c]|str|C")->entryCount(), 1u);
    EXPECT_EQ(loaded("|key|[a]|str|A|key|[b]|key|[c]|str|C")->keys().front(), "[a]");
}

TEST(BuiltinTable, LookupsInBothLanguages)
{
    // Has to exist before builtinTable is called, since it puts the tables among the installed
    // resources.
    BuiltinTables tables;
    const auto german = loaded(builtinTable(Language::German));
    const auto english = loaded(builtinTable(Language::English));
    EXPECT_EQ(german->lookup("[ok]"), "OK");
    EXPECT_EQ(english->lookup("[ok]"), "OK");
    EXPECT_EQ(german->lookup("ok"), kMissing);
    EXPECT_EQ(english->lookup("ok"), kMissing);
    // An entry with empty text is found and gives "", unlike an unknown key, which gives the
    // missing marker.
    EXPECT_EQ(german->lookup("[txt_info_comporules_body]"), "");
    EXPECT_EQ(english->lookup("[txt_info_comporules_body]"), "");
    EXPECT_EQ(english->lookup("[sent_body]"), "Do you want to send the game to more friends now?");
    // The literal is split after \xF6 because the c that follows is a hex digit and would be read
    // as part of the escape. The same goes for \xDC before "ber".
    EXPECT_EQ(german->lookup("[sent_body]"), "M\xF6" "chten Sie das Spiel jetzt noch jemandem schicken?");
    EXPECT_EQ(german->lookup("[mnu_info_brewco]"), "\xDC" "ber " KRUGLAUF_PUBLISHER_SITE);
    EXPECT_EQ(english->lookup("[mnu_info_brewco]"), "About " KRUGLAUF_PUBLISHER_SITE);
    EXPECT_EQ(german->lookup("[bgrp_clientwww]"), KRUGLAUF_CLIENT_URL);
    EXPECT_EQ(english->lookup("[mnu_inet_brewco]"), KRUGLAUF_PUBLISHER_URL);
    // rfind with position 0 tests for a prefix. It shows that nothing precedes the first key and
    // that no line break is left between a text and the next marker.
    EXPECT_EQ(builtinTable(Language::German).rfind("|key|[txt_info_gamerules_head]|str|Spielanleitung|key|", 0), 0u);
    // An unknown language number gives an empty table, with no fallback to another language.
    EXPECT_EQ(builtinTable(7), "");
}

TEST(BuiltinTable, BothHoldTheSameKeysInOrder)
{
    BuiltinTables tables;
    for (uint32_t language : {Language::German, Language::English}) {
        const auto t = loaded(builtinTable(language));
        // Comparing whole vectors catches a missing, added or swapped key, so a new text must go
        // into both tables and into kKeys at the same place.
        EXPECT_EQ(t->keys(), kKeys) << "language " << language;
    }
}

TEST(BuiltinTable, TextsAreFinishedLatin1WithTheirLineBreaks)
{
    BuiltinTables tables;
    for (uint32_t language : {Language::German, Language::English}) {
        // Adds the language number to each failure message inside the loop.
        SCOPED_TRACE(language);
        const auto t = loaded(builtinTable(language));
        for (const std::string& key : kKeys) {
            const std::string& text = t->lookup(key);
            // The expansion leaves names it does not know as they stand, so a mistyped placeholder
            // would show up here.
            EXPECT_EQ(text.find("${"), std::string::npos) << key << " has an unfilled placeholder";
            EXPECT_EQ(text.find('\0'), std::string::npos) << key;
            // Button captions are the exception to the CR LF rule: they break with a bare line
            // feed, which also asks for a two-line button.
            const bool caption = key.rfind("[bgrp_", 0) == 0;
            for (size_t i = 0; i < text.size(); ++i) {
                // The two checks work from both sides: a carriage return needs a line feed after
                // it, and outside captions a line feed needs a carriage return before it.
                if (text[i] == '\r') {
                    EXPECT_FALSE(caption) << key << ": captions break with a line feed only";
                    EXPECT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << key;
                }
                if (text[i] == '\n' && !caption) {
                    EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << key << ": bare line feed";
                }
            }
            if (caption) {
                // A caption over the limit would appear on the button as "caption to long".
                EXPECT_LT(text.size(), CommandButton::kMaxCaption + 1) << key;
            }
            if (key.rfind("[mnu_", 0) == 0) {
                EXPECT_LT(text.size(), 200u) << key;
            }
            EXPECT_LE(text.size(), 1600u) << key;
            // The emptiness test comes first because front() and back() must not be called on an
            // empty string. [reg_head_begin] is exempt, so a blank at its ends is accepted.
            if (!text.empty() && key != "[reg_head_begin]") {
                EXPECT_NE(text.front(), ' ') << key;
                EXPECT_NE(text.back(), ' ') << key;
            }
        }
        const std::string& body = t->lookup("[sendgame_body]");
        // Stops the test before size() - 5 could wrap around on a short text.
        ASSERT_GE(body.size(), 5u);
        EXPECT_EQ(body.substr(body.size() - 4), "\r\n\r\n");
        EXPECT_NE(body[body.size() - 5], '\n') << "exactly two line breaks at the end";
        EXPECT_NE(t->lookup("[txt_info_gamerules_body]").find("\r\n"), std::string::npos);
        // Lower bounds on length, so that a long text cut off at a stray marker or zero byte is
        // noticed.
        EXPECT_GT(t->lookup("[txt_info_gamerules_body]").size(), 700u);
        EXPECT_GT(t->lookup("[txt_info_brewco_body]").size(), 800u);
    }
    const auto german = loaded(builtinTable(Language::German));
    EXPECT_NE(german->lookup("[txt_info_compoinfo_body]").find("3. Juni 2000"), std::string::npos);
    EXPECT_NE(german->lookup("[txt_info_compoinfo_body]").find(KRUGLAUF_CLIENT_URL), std::string::npos);
    const auto english = loaded(builtinTable(Language::English));
    EXPECT_NE(english->lookup("[txt_info_compoinfo_body]").find("residents of Germany only"), std::string::npos);
    // The captions hold a real line feed here, with no carriage return before it.
    EXPECT_EQ(german->lookup("[bgrp_send]"), "Schicken Sie das\nSpiel einem Bekannten");
    EXPECT_EQ(english->lookup("[bgrp_comporules]"), "Rules of\ncompetition");
}

TEST(BuiltinTable, ResourceFormsAndFailures)
{
    BuiltinTables tables;
    // Kept as a copy, because the source is replaced and installed again below.
    const std::string expected = builtinTable(Language::German);
    // A table left in UTF-8 or terminated with a zero gives the same text.
    tables.sources()[0] = readWholeFile(sourceFile("res/strings/german.txt")) + std::string(1, '\0') + "junk";
    // The changed source takes effect through install(). The zero byte ends the table, so "junk"
    // must not appear in the result.
    tables.install();
    EXPECT_EQ(builtinTable(Language::German), expected);
    // With no resources installed the table is empty and even [ok] is missing; there is no copy to
    // fall back on.
    installResources({});
    EXPECT_EQ(builtinTable(Language::German), "");
    EXPECT_EQ(loaded(builtinTable(Language::German))->lookup("[ok]"), kMissing);
}

TEST(TableSource, ExpansionRules)
{
    // The three values stand for ${PUBLISHER_SITE}, ${PUBLISHER_URL} and ${CLIENT_URL}, in that
    // order.
    const TableSettings settings{"Site", "www.site.example", "www.client.example"};
    struct Case {
        const char* what;
        std::string source;
        std::string expected;
    };
    const Case cases[] = {
        {"preamble and final line end dropped", "# note |key| here\n|key|[a]|str|A\n|key|[b]|str|B\n",
         "|key|[a]|str|A|key|[b]|str|B"},
        {"inner line breaks become CR LF", "|key|[a]|str|one\n\ntwo\n|key|[b]|str|B", "|key|[a]|str|one\r\n\r\ntwo|key|[b]|str|B"},
        {"CR LF source", "|key|[a]|str|one\r\ntwo\r\n|key|[b]|str|B\r\n", "|key|[a]|str|one\r\ntwo|key|[b]|str|B"},
        {"trailing breaks before a key", "|key|[a]|str|A\n\n\n|key|[b]|str|B", "|key|[a]|str|A\r\n\r\n|key|[b]|str|B"},
        {"escapes", "|key|[a]|str|x\\ny\\rz\\\\w\\q", "|key|[a]|str|x\ny\rz\\w\\q"},
        {"placeholders", "|key|[a]|str|${PUBLISHER_SITE} ${PUBLISHER_URL} ${CLIENT_URL} ${OTHER} ${UNCLOSED",
         "|key|[a]|str|Site www.site.example www.client.example ${OTHER} ${UNCLOSED"},
        {"nothing but a comment", "# only\n", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(expandTableSource(c.source, settings), c.expected) << c.what;
}

TEST(TableSource, Utf8ToLatin1)
{
    // Each two-byte sequence shrinks to one byte: C3 9C becomes DC, and C2 BB becomes BB.
    EXPECT_EQ(utf8ToLatin1("\xC3\x9C" "ber \xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F \xC2\xBB"), "\xDC" "ber \xE4\xF6\xFC\xDF \xBB");
    EXPECT_EQ(utf8ToLatin1("plain"), "plain");
    EXPECT_EQ(utf8ToLatin1("\xE2\x82\xAC"), std::nullopt) << "the euro sign is not Latin-1";
    // E4 opens a three-byte sequence, but x is no continuation byte. The whole conversion then
    // fails; no partial text is returned.
    EXPECT_EQ(utf8ToLatin1("\xE4" "x"), std::nullopt) << "Latin-1 is not UTF-8";
    EXPECT_EQ(utf8ToLatin1("\xC3"), std::nullopt);
}

TEST(TableSource, Utf8ToLatin1UndoesLatin1ToUtf8)
{
    std::string every;
    // Codes up to 127 stay one byte in UTF-8 and those from 128 to 255 take two, so the round trip
    // covers both lengths.
    for (int c = 1; c < 256; ++c) every += static_cast<char>(c);
    EXPECT_EQ(utf8ToLatin1(latin1ToUtf8(every)), every);
}

using Switching = UiFixture;

TEST_F(Switching, GermanThenEnglishTexts)
{
    strings.setLanguage(builtinTable(Language::German));
    // A second index of -1 asks for the title of the popup itself; 0 is its first item.
    EXPECT_EQ(ws.menuText(0, -1), "Spiel");
    EXPECT_EQ(ws.menuText(0, 0), "Neues Spiel (F1)");
    // The fifth popup is a spacer whose text is a single blank, and it has to survive each switch.
    EXPECT_EQ(ws.menuText(4, -1), " ");
    EXPECT_EQ(buttonFor(40030).caption, "Informationen\nzum Wettbewerb");
    EXPECT_TRUE(buttonFor(40030).multiLine);
    EXPECT_EQ(buttonFor(40030).height, 49);
    EXPECT_EQ(buttonFor(40007).caption, "Spielstand speichern");
    // One redraw per switch, however many menu texts were rewritten.
    EXPECT_EQ(ws.menuRedraws, 1);

    // Switches straight from German, with no restore in between. This works because the texts are
    // looked up by the remembered keys; the German words are not keys in the English table.
    strings.setLanguage(builtinTable(Language::English));
    EXPECT_EQ(ws.menuText(0, -1), "Game");
    EXPECT_EQ(ws.menuText(5, 1), "Deutsch");
    EXPECT_EQ(ws.menuText(4, -1), " ");
    EXPECT_EQ(buttonFor(40030).caption, "Info about\ncompetition");
    EXPECT_EQ(ws.menuRedraws, 2);
}

TEST_F(Switching, RoundTripsLeaveMenuAndButtonsExactlyAsBefore)
{
    strings.setLanguage(builtinTable(Language::German));
    // Serves as the reference for the later rounds, so a text that gets lost or altered on the way
    // through English shows up as a difference.
    const auto german = shown();
    for (int round = 0; round < 3; ++round) {
        strings.setLanguage(builtinTable(Language::English));
        for (const std::string& text : shown()) EXPECT_NE(text, kMissing);
        strings.setLanguage(builtinTable(Language::German));
        EXPECT_EQ(shown(), german);
    }
    for (const std::string& text : german) EXPECT_NE(text, kMissing);
    // The buttons' own captions agree with their windows.
    for (CommandButton* b : bar.buttons()) EXPECT_EQ(b->caption(), ws.button(b->buttonWindow())->caption);
}

TEST_F(Switching, RestoringPutsTheKeysBack)
{
    // Taken before any language is set, when menu and buttons still show their keys.
    const auto keys = shown();
    EXPECT_EQ(keys.front(), "[mnu_game]");
    strings.setLanguage(builtinTable(Language::English));
    // The menu and the buttons are restored by separate calls; both are needed to get back to the
    // full list of keys.
    strings.restoreMenu();
    strings.restoreButtons();
    EXPECT_EQ(shown(), keys);
    // attachWindow clears the table, putting the keys back as well.
    strings.setLanguage(builtinTable(Language::English));
    // Attaching the same window again also empties the lookup, so setLanguage has to follow before
    // texts can be found.
    strings.attachWindow(&ws);
    EXPECT_EQ(shown(), keys);
    EXPECT_EQ(strings.lookup("[ok]"), kMissing);
}

TEST_F(Switching, AttachingASecondWindowGivesTheFirstItsKeysAndLeavesTheSecondAlone)
{
    strings.setLanguage(builtinTable(Language::English));
    ASSERT_EQ(ws.menuText(0, -1), "Game");
    NullWindowSystem second;
    MenuTemplate menu;
    ASSERT_TRUE(parseMenuTemplate("popup \"[mnu_settings]\"\n    item 40032 \"[mnu_settings_mus_on]\"\n", menu));
    ASSERT_TRUE(second.createWindow("second", 100, 100, menu, nullptr));

    // The first window gets its keys back before the table lets go of it. The second keeps its
    // keys for now, as attaching does not carry the English table over.
    strings.attachWindow(&second);
    EXPECT_EQ(ws.menuText(0, -1), "[mnu_game]");
    EXPECT_EQ(ws.menuText(0, 0), "[mnu_game_new]");
    EXPECT_EQ(second.menuText(0, -1), "[mnu_settings]");
    EXPECT_EQ(second.menuText(0, 0), "[mnu_settings_mus_on]");
    // From here on the new window alone follows the language.
    strings.setLanguage(builtinTable(Language::German));
    EXPECT_EQ(second.menuText(0, -1), "Einstellungen");
    EXPECT_EQ(ws.menuText(0, -1), "[mnu_game]") << "the first window is no longer translated";
}

TEST_F(Switching, UnknownLanguageShowsTheKeysAndAnEmptyTableMarksThemMissing)
{
    // Stored language 7 loads no table at all.
    EXPECT_EQ(builtinTable(7), "");
    EXPECT_EQ(ws.menuText(0, -1), "[mnu_game]");
    EXPECT_EQ(buttonFor(40002).caption, "[bgrp_gamerules]");
    EXPECT_EQ(buttonFor(0).caption, "");

    // An empty table is not the same as no table: the keys are now looked up and not found, so the
    // marker replaces them. The spacer and the filler have no key and are left alone.
    strings.setLanguage("");
    EXPECT_EQ(ws.menuText(0, -1), kMissing);
    EXPECT_EQ(ws.menuText(4, -1), " ") << "the spacer keeps its space";
    EXPECT_EQ(buttonFor(40002).caption, kMissing);
    EXPECT_EQ(buttonFor(0).caption, "") << "the filler stays captionless";
    // The marker on the screen has not overwritten the remembered keys, so the next language works
    // as usual.
    strings.setLanguage(builtinTable(Language::German));
    EXPECT_EQ(ws.menuText(0, -1), "Spiel");
}

TEST_F(Switching, AnEmptyTranslationStillGetsItsKeyBack)
{
    // The caption is now empty, so the key cannot be recovered from the button; the German text
    // below proves that it was kept elsewhere.
    strings.setLanguage("|key|[bgrp_reg]|str||key|[bgrp_send]|str|S");
    EXPECT_EQ(buttonFor(40007).caption, "");
    strings.setLanguage(builtinTable(Language::German));
    EXPECT_EQ(buttonFor(40007).caption, "Spielstand speichern");
    EXPECT_EQ(buttonFor(40031).caption, "Schicken Sie das\nSpiel einem Bekannten");
    EXPECT_EQ(buttonFor(0).caption, "");
}

TEST_F(Switching, OverlongTextsShowAsCaptionToLong)
{
    // 50 characters is one too many for a button and 49 just fits.
    strings.setLanguage("|key|[bgrp_reg]|str|" + std::string(50, 'x') + "|key|[bgrp_send]|str|" + std::string(49, 'y'));
    EXPECT_EQ(buttonFor(40007).caption, "caption to long");
    EXPECT_EQ(buttonFor(40031).caption, std::string(49, 'y'));
    strings.setLanguage(builtinTable(Language::English));
    // The replacement text on the button does not get in the way of the next lookup.
    EXPECT_EQ(buttonFor(40007).caption, "Register score");
}

TEST_F(Switching, DestroyingTheTableWritesNothingBack)
{
    // A second table on the fixture's window and bar, which can be destroyed while both are still
    // alive.
    auto table = std::make_unique<StringTable>();
    table->attachWindow(&ws);
    table->attachButtons(&bar);
    table->setLanguage(builtinTable(Language::German));
    // Counted after the switch, so that a write made by the destructor alone would change the
    // number.
    const int writes = ws.menuTextWrites;
    table.reset();
    EXPECT_EQ(ws.menuTextWrites, writes);
    // The German texts stay on screen. Putting the keys back takes an explicit restore or a new
    // attachWindow.
    EXPECT_EQ(ws.menuText(0, -1), "Spiel");
    EXPECT_EQ(buttonFor(40002).caption, "Spielanleitung");
}

// A window that notes every call the table or its buttons make once it has been closed.
class ClosingWindow : public NullWindowSystem {
public:
    bool closed = false;
    // Mutable because the const queries count as well: even asking a closed window for its menu is
    // a call too many.
    mutable int callsAfterClose = 0;

    // The query still gets its normal answer; note() merely counts on the way. A method that is
    // not overridden here goes uncounted.
    bool hasWindow() const override { return note(NullWindowSystem::hasWindow()); }
    int menuCount() const override { return note(NullWindowSystem::menuCount()); }
    int submenuCount(int top) const override { return note(NullWindowSystem::submenuCount(top)); }
    std::string menuText(int top, int sub) const override { return note(NullWindowSystem::menuText(top, sub)); }
    void setMenuText(int top, int sub, const std::string& text) override
    {
        // There is no result to pass through, so 0 serves as a dummy value.
        note(0);
        NullWindowSystem::setMenuText(top, sub, text);
    }
    void redrawMenu() override
    {
        note(0);
        NullWindowSystem::redrawMenu();
    }
    void setButtonText(int handle, const std::string& text) override
    {
        note(0);
        NullWindowSystem::setButtonText(handle, text);
    }

private:
    template <typename T> T note(T value) const
    {
        if (closed) ++callsAfterClose;
        return value;
    }
};

TEST_F(Switching, TheTableMayOutliveWindowAndButtons)
{
    MenuTemplate menu;
    ASSERT_TRUE(parseMenuTemplate(readWholeFile(sourceFile("res/ui/menu-128.txt")), menu));
    auto window = std::make_unique<ClosingWindow>();
    ASSERT_TRUE(window->createWindow("Kruglauf", 552, 300, menu, nullptr));
    auto column = std::make_unique<ButtonBar>();
    // The layout has to come before addButton, which otherwise adds nothing, and createAll needs
    // the finished column.
    column->layoutFrom(422, 2, 130);
    column->addButton("[bgrp_reg]", 40007, 48);
    column->createAll(window.get());
    {
        StringTable table;
        table.attachWindow(window.get());
        table.attachButtons(column.get());
        table.setLanguage(builtinTable(Language::English));
        // Set as the last step in the block, so the calls made while attaching and translating do
        // not count and the destructor at the closing brace does.
        window->closed = true;
    }
    EXPECT_EQ(window->callsAfterClose, 0) << "the destructor reached into a closed window";

    // Opens the window again, since the next block attaches to it and translates once more.
    window->closed = false;
    {
        StringTable table;
        table.attachWindow(window.get());
        table.attachButtons(column.get());
        table.setLanguage(builtinTable(Language::English));
        // The buttons go before the window they were created in. The table is then the last one
        // alive, still attached to two objects that are gone.
        column.reset();
        window.reset();
        // The texts are held by the table itself, so a lookup needs no window.
        EXPECT_EQ(table.lookup("[ok]"), "OK") << "lookups need neither";
    }  // and the destructor must not touch freed memory (checked under AddressSanitizer)
}

TEST(StringTableDetached, TranslatesWhateverIsAttached)
{
    BuiltinTables tables;
    StringTable t;
    t.setLanguage(builtinTable(Language::English));
    EXPECT_EQ(t.lookup("[yes]"), "Yes");
    NullWindowSystem noWindow;  // never created: no menu to translate
    // Attaching clears the table even here, so the language has to be set again before [yes] is
    // found.
    t.attachWindow(&noWindow);
    t.setLanguage(builtinTable(Language::German));
    EXPECT_EQ(t.lookup("[yes]"), "Ja");
    // Without a menu the switch changes the lookup and nothing else: no text is written and no
    // redraw is asked for.
    EXPECT_EQ(noWindow.menuTextWrites, 0);
    EXPECT_EQ(noWindow.menuRedraws, 0);
}

}  // namespace
