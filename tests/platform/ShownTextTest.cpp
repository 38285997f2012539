// Outside text shown in messages: what a terminal would act on is written out, the rest kept.
#include <gtest/gtest.h>

#include "platform/ShownText.h"

TEST(ShownText, ControlAndNonAsciiBytesAreWrittenOutAndPlainTextKept)
{
    const struct {
        std::string in, out;
    } cases[] = {
        {"space f1 [x]:80 ~", "space f1 [x]:80 ~"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"\x1b[2J", "\\x1B[2J"},
        {"tab\there\r\n", "tab\\x09here\\x0D\\x0A"},
        {"\x7f\x80\xff", "\\x7F\\x80\\xFF"},
        {"back\\slash", "back\\\\slash"},  // so that "\x41" typed in is not mistaken for an escape
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(shownText(c.in), c.out) << c.out;
}
