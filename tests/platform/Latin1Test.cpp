/*
 * Checks Latin-1 to UTF-8 conversion against a string of known bytes.
 */
#include <gtest/gtest.h>

#include "platform/Latin1.h"

TEST(Latin1, HighBytesBecomeTwoUtf8BytesAndAsciiStays)
{
    // The literals are split because \xDC would otherwise take in "be" as hex digits.
    EXPECT_EQ(latin1ToUtf8("\xDC" "ber \xE4\xF6\xFC\xDF \xBB \xFF\x80"),
              "\xC3\x9C" "ber \xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F \xC2\xBB \xC3\xBF\xC2\x80");
}
