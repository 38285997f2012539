// The window, menu 128 and the button column as start-up builds them, over the screenless
// window system, with the built-in tables installed from their sources.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/null/NullWindowSystem.h"
#include "res/ResourceTable.h"
#include "support/TestFiles.h"
#include "ui/ButtonBar.h"
#include "ui/StringTable.h"
#include "ui/Templates.h"

// The two string-table resources as the embedder stores them: Latin-1 bytes.
class BuiltinTables {
public:
    // The order of the names matters: install() uses the position as the resource id, so German
    // becomes table 0 and English table 1.
    BuiltinTables()
    {
        for (const char* name : {"german", "english"}) {
            const auto latin1 = utf8ToLatin1(readWholeFile(sourceFile(std::string("res/strings/") + name + ".txt")));
            // Non-fatal on purpose of the language: the fatal asserts return from the function and
            // cannot be used in a constructor. The empty fallback below keeps the positions, and
            // so the ids, intact.
            EXPECT_TRUE(latin1) << name << " must be Latin-1 text";
            sources_.push_back(latin1.value_or(""));
        }
        install();
    }
    // Runs before the members are destroyed, so the table is emptied while the texts still exist.
    ~BuiltinTables() { installResources({}); }
    // Rebuilds the entries from the current texts. Call it again after changing sources(), since
    // an edited string may have moved its bytes or changed its length.
    void install()
    {
        entries_.clear();
        for (size_t i = 0; i < sources_.size(); ++i)
            entries_.push_back({ResourceType::StringTable, static_cast<int>(i),
                                reinterpret_cast<const uint8_t*>(sources_[i].data()), sources_[i].size()});
        installResources(entries_);
    }
    std::vector<std::string>& sources() { return sources_; }

private:
    std::vector<std::string> sources_;
    std::vector<ResourceEntry> entries_;
};

struct ButtonSpec {
    const char* key;
    int32_t command;
    int32_t height;
};
// Built once and shared by reference. The six commands also occur in menu 128. The heights add up
// to 298, which with the 2 given to layoutFrom makes the window's height of 300; likewise 422 +
// 130 = 552, its width.
inline const std::vector<ButtonSpec>& startupButtons()
{
    static const std::vector<ButtonSpec> buttons = {
        {"[bgrp_gamerules]", 40002, 38}, {"[bgrp_compoinfo]", 40030, 49}, {"[bgrp_reg]", 40007, 48},
        {"[bgrp_brewcowww]", 40010, 38}, {"[bgrp_clientwww]", 40009, 38}, {"[bgrp_send]", 40031, 59},
        {"", 0, 28},
    };
    return buttons;
}

class UiFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        MenuTemplate menu;
        ASSERT_TRUE(parseMenuTemplate(readWholeFile(sourceFile("res/ui/menu-128.txt")), menu));
        ASSERT_TRUE(ws.createWindow("Kruglauf", 552, 300, menu, nullptr));
        bar.layoutFrom(422, 2, 130);
        for (const ButtonSpec& b : startupButtons()) ASSERT_TRUE(bar.addButton(b.key, b.command, b.height));
        // The window has to exist by now, and the buttons must have been added; the string table
        // is attached last, to a finished window and bar.
        bar.createAll(&ws);
        strings.attachWindow(&ws);
        strings.attachButtons(&bar);
    }

    // Every menu text in walking order, then every button's window text.
    std::vector<std::string> shown() const
    {
        std::vector<std::string> texts;
        for (int top = 0; top < ws.menuCount(); ++top) {
            texts.push_back(ws.menuText(top, -1));
            // Goes one level below each top entry, so the texts inside the zoom and volume
            // submenus are not part of the result.
            for (int sub = 0; sub < ws.submenuCount(top); ++sub) texts.push_back(ws.menuText(top, sub));
        }
        for (const auto& b : ws.buttons) texts.push_back(b.caption);
        return texts;
    }
    const NullWindowSystem::Button& buttonFor(int32_t command)
    {
        for (CommandButton* b : bar.buttons())
            if (b->commandId() == command) return *ws.button(b->buttonWindow());
        // Records the failure without ending the test, because a reference has to be returned in
        // any case; the first button stands in.
        ADD_FAILURE() << "no button for " << command;
        return ws.buttons.front();
    }

    // Declared first, so the tables are installed before the string table is constructed and
    // removed only after it is gone.
    BuiltinTables tables;
    NullWindowSystem ws;
    ButtonBar bar;
    StringTable strings;
};
