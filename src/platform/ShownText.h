// Outside text in a message: bytes that a terminal would act on or that are not plain ASCII are
// shown as \xNN (a backslash as \\), so that a NUL or an escape sequence in a file or a variable
// never reaches the reader's terminal raw.
#pragma once
#include <string>
#include <string_view>

std::string shownText(std::string_view text);
