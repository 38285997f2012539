// The string-table parser on hostile table text, with the menu and the button column it
// translates attached, and the UTF-8 conversion and expansion of table sources.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "BuildConfig.h"
#include "platform/null/NullWindowSystem.h"
#include "ui/ButtonBar.h"
#include "ui/CommandButton.h"
#include "ui/StringTable.h"
#include "ui/Templates.h"

namespace {
const MenuTemplate& shippedMenu()
{
    static const MenuTemplate menu = [] {
        std::ifstream in(KRUGLAUF_SOURCE_DIR "/res/ui/menu-128.txt", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        MenuTemplate m;
        if (!parseMenuTemplate(text.str(), m)) __builtin_trap();
        return m;
    }();
    return menu;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    NullWindowSystem window;
    window.createWindow("Kruglauf", 552, 300, shippedMenu(), nullptr);
    ButtonBar bar;
    bar.layoutFrom(422, 2, 130);
    bar.addButton("[bgrp_reg]", 40007, 48);
    bar.addButton("[bgrp_send]", 40031, 59);
    bar.addButton("", 0, 28);
    bar.createAll(&window);
    {
        StringTable table;
        table.attachWindow(&window);
        table.attachButtons(&bar);
        table.setLanguage(text);
        for (const std::string& key : table.keys()) {
            volatile size_t n = table.lookup(key).size();
            (void)n;
        }
        // A second table replaces the first completely; then the keys go back.
        table.setLanguage(text.substr(size / 2));
        table.restoreMenu();
        table.restoreButtons();
    }

    (void)utf8ToLatin1(text);
    (void)expandTableSource(text, TableSettings{"Site", "www.site.example", "www.client.example"});
    return 0;
}
