// Escaping, address checks and masking, nicknames, character sets and the UTC calendar.
#include <gtest/gtest.h>

#include "server/RateLimiter.h"
#include "server/Text.h"

// Feeds fixed inputs to the text helpers and the rate limiter and compares the results with
// literal values. The longer lists are tables of input and expected value walked in one loop,
// which prints the input when a row fails, so a new case is one more row. Times are numbers handed
// in by the test, seconds since 1970 for the calendar and milliseconds for the limiter, so nothing
// here depends on the real clock.
TEST(ServerText, HtmlEscapeCoversMarkupAndQuotes)
{
    // The ampersand of an existing &amp; is escaped again, so text must go through htmlEscape
    // exactly once.
    EXPECT_EQ(htmlEscape("<a href=\"x\" onclick='y'>&amp;</a>"),
              "&lt;a href=&quot;x&quot; onclick=&#39;y&#39;&gt;&amp;amp;&lt;/a&gt;");
    EXPECT_EQ(htmlEscape("plain \xC3\xA4"), "plain \xC3\xA4");
}

TEST(ServerText, EmailAddresses)
{
    const struct {
        const char* address;
        bool valid;
    } cases[] = {
        {"anna@example.org", true},
        {"a.b+c_d-e@sub.example.co", true},
        {"x@y.de", true},
        {"", false},
        {"anna", false},
        {"@example.org", false},
        {"anna@", false},
        {"anna@example", false},          // no dot in the domain
        {"anna@@example.org", false},
        {"an na@example.org", false},     // blank
        {"anna@example.org\r\nBcc: x@y.z", false},
        {".anna@example.org", false},
        {"an..na@example.org", false},
        {"anna@-example.org", false},
        {"anna@example.o", false},        // one-letter top-level domain
        {"anna@example.123", false},
        {"\xC3\xA4nna@example.org", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isValidEmail(c.address), c.valid) << c.address;
    // The game's member-name field holds 64 characters.
    const std::string local(64 - 12, 'a');
    // "@example.org" is 12 characters, so 52 letters before it make exactly 64, which still
    // passes; one more makes 65.
    EXPECT_TRUE(isValidEmail(local + "@example.org"));
    EXPECT_FALSE(isValidEmail(local + "a@example.org"));
    EXPECT_EQ(normalizeEmail("  Anna@Example.ORG \n"), "anna@example.org");
}

TEST(ServerText, MaskedAddressesShowTooLittleToUse)
{
    const struct {
        const char* address;
        const char* masked;
    } cases[] = {
        {"anna@example.org", "a***@e***.org"},
        {"b@x.de", "b***@x***.de"},
        {"nobody", "***"},
        {"@x.de", "***"},
    };
    // Each part keeps its first letter and gets three stars whatever its length, so the mask does
    // not tell how long the name was.
    for (const auto& c : cases) EXPECT_EQ(maskEmail(c.address), c.masked) << c.address;
}

TEST(ServerText, Nicknames)
{
    const struct {
        const char* nickname;
        bool valid;
    } cases[] = {
        {"Anna", true},
        {"Der Wirt 42", true},
        {"J\xC3\xBCrgen", true},
        {"\"q\" & 'a'", false},  // '&' refused
        {"\"Anna's\"", true},
        {"A", false},
        {"   ", false},
        {"anna@example.org", false},
        {"<b>bold</b>", false},
        {"tab\there", false},
        {"\xE4rger", false},  // Latin-1, not UTF-8
        {"abcdefghijklmnopqrstuvwx", true},
        {"abcdefghijklmnopqrstuvwxy", false},
    };
    // The last two rows set the upper limit: a to x is 24 letters and passes, a to y is 25 and
    // fails.
    for (const auto& c : cases) EXPECT_EQ(isValidNickname(c.nickname), c.valid) << c.nickname;
}

TEST(ServerText, Utf8Checks)
{
    EXPECT_TRUE(isValidUtf8("plain"));
    EXPECT_TRUE(isValidUtf8("\xC3\xA4\xE2\x82\xAC\xF0\x9F\x8D\xBA"));
    EXPECT_FALSE(isValidUtf8("\xC3"));              // cut short
    // Decoded, these two bytes would give 0x2F, a plain slash, which has to be written as one
    // byte.
    EXPECT_FALSE(isValidUtf8("\xC0\xAF"));          // overlong
    EXPECT_FALSE(isValidUtf8("\xED\xA0\x80"));      // surrogate
    EXPECT_FALSE(isValidUtf8("\xF4\x90\x80\x80"));  // past U+10FFFF
}

TEST(ServerText, CalendarInUtc)
{
    EXPECT_EQ(formatDate(0), "1970-01-01");
    // The time is 15:04:05; the seconds are cut off, not rounded.
    EXPECT_EQ(formatDateTime(1797606245), "2026-12-18 15:04");
    // The end of a day is the midnight that starts the next one, so it is an exclusive bound, here
    // 1 April.
    EXPECT_EQ(endOfDay("2027-03-31"), std::optional<int64_t>(daysFromCivil(2027, 4, 1) * 86400));
    EXPECT_EQ(endOfDay("2028-02-29").has_value(), true);
    EXPECT_EQ(endOfDay("2027-02-29").has_value(), false);
    EXPECT_EQ(endOfDay("2027-13-01").has_value(), false);
    EXPECT_EQ(endOfDay("27-03-31").has_value(), false);
    const auto dec = monthRange("2026-12");
    ASSERT_TRUE(dec);
    EXPECT_EQ(formatDate(dec->from), "2026-12-01");
    EXPECT_EQ(formatDate(dec->to), "2027-01-01");
    EXPECT_FALSE(monthRange("2026-00"));
    EXPECT_FALSE(monthRange("2026-1"));
    // `to` is exclusive too: one second before it is still December, and monthOf must find the
    // same range from there.
    const TimeRange m = monthOf(dec->to - 1);
    EXPECT_EQ(m.from, dec->from);
    EXPECT_EQ(m.to, dec->to);
}

TEST(ServerRateLimit, BurstThenOneEveryIntervalPerAddress)
{
    RateLimiter limiter(60);
    // A new address starts with its full budget of 60, which may be spent within one millisecond.
    for (int i = 0; i < 60; ++i) ASSERT_TRUE(limiter.allow("10.0.0.1", 1000)) << i;
    EXPECT_FALSE(limiter.allow("10.0.0.1", 1000));
    EXPECT_TRUE(limiter.allow("10.0.0.2", 1000));  // another address has its own budget
    // At 60 a minute one request comes back every 1000 ms, so 999 ms is too early. The refused
    // call does not put off the refill at 2000.
    EXPECT_FALSE(limiter.allow("10.0.0.1", 1999));
    EXPECT_TRUE(limiter.allow("10.0.0.1", 2000));  // one more after a second at 60 a minute
    EXPECT_FALSE(limiter.allow("10.0.0.1", 2000));
    // Addresses that have refilled are forgotten at the next sweep.
    EXPECT_TRUE(limiter.allow("10.0.0.3", 200000));
    // By 200000 the first two addresses have had over three minutes to refill, so just the new one
    // is left.
    EXPECT_EQ(limiter.trackedAddresses(), 1u);
    // A limit of 0 switches limiting off instead of refusing everybody.
    RateLimiter off(0);
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(off.allow("x", 0));
}
