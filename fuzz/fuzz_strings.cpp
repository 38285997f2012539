// The string-table parser on hostile table text, and the UTF-8 conversion of table sources.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ui/StringTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    StringTable table;
    table.setLanguage(text);
    for (const std::string& key : table.keys()) {
        volatile size_t n = table.lookup(key).size();
        (void)n;
    }
    volatile size_t missing = table.lookup("[mnu_game]").size();
    (void)missing;
    // A second table replaces the first completely.
    table.setLanguage(text.substr(size / 2));

    (void)utf8ToLatin1(text);
    (void)expandTableSource(text, TableSettings{"Site", "www.site.example", "www.client.example"});
    return 0;
}
