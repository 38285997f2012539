// The menu and dialog template parsers on hostile text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ui/Templates.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    MenuTemplate menu;
    (void)parseMenuTemplate(text, menu);
    DialogTemplate dialog;
    (void)parseDialogTemplate(text, dialog);
    return 0;
}
