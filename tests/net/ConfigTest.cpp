// Online configuration from the environment, with the build defaults behind it.
#include <gtest/gtest.h>

#include <map>

#include "BuildConfig.h"
#include "Latin1Locale.h"
#include "net/Config.h"

namespace {
// Stands in for the process environment, so the tests can set variables without touching the real
// one. The returned function owns the map, which keeps the character pointers it hands out valid
// as long as it lives. A name not in the map gives null, as getenv does, while a variable set to
// "" gives an empty string; the tests for malformed values depend on that difference.
EnvironmentLookup env(std::map<std::string, std::string> values)
{
    return [values = std::move(values)](const char* name) -> const char* {
        auto it = values.find(name);
        return it == values.end() ? nullptr : it->second.c_str();
    };
}
}  // namespace

TEST(Config, DefaultsFromTheBuild)
{
    const Config c = loadConfig(env({}));
    EXPECT_EQ(c.scoreHost, KRUGLAUF_DEFAULT_SCORE_HOST);
    EXPECT_EQ(c.webHost, KRUGLAUF_DEFAULT_WEB_HOST);
    EXPECT_EQ(c.redirectHost, KRUGLAUF_DEFAULT_REDIRECT_HOST);
    std::array<uint8_t, 8> key{};
    // The default key is text, so it goes through the parser before it can be compared with the
    // bytes in the configuration.
    ASSERT_TRUE(parseScrambleKey(KRUGLAUF_DEFAULT_SCRAMBLE_KEY, key));
    EXPECT_EQ(c.scrambleKey, key);
}

TEST(Config, EnvironmentOverridesHostsWithPorts)
{
    const Config c = loadConfig(env({{"KRUGLAUF_SCORE_HOST", "127.0.0.1:8123"},
                                     {"KRUGLAUF_WEB_HOST", "localhost:9000"},
                                     {"KRUGLAUF_REDIRECT_HOST", "[::1]:81"},
                                     {"KRUGLAUF_SCRAMBLE_KEY", "00112233445566aF"}}));
    EXPECT_EQ(c.scoreHost, "127.0.0.1:8123");
    EXPECT_EQ(c.webHost, "localhost:9000");
    EXPECT_EQ(c.redirectHost, "[::1]:81");
    // Sixteen hex digits make eight bytes, two digits each; the last pair, "aF", shows that both
    // cases are accepted, even mixed.
    EXPECT_EQ(c.scrambleKey, (std::array<uint8_t, 8>{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0xAF}));
}

TEST(Config, AMalformedKeyIsNamedAndTheBuiltInOneStays)
{
    const Config defaults = loadConfig(env({}));
    EXPECT_TRUE(defaults.warnings.empty());
    // In order: empty, 13 digits, 17 digits, then two of the right length of 16, one with a letter
    // that is no hex digit and one with a leading space.
    for (const char* key : {"", "0011223344556", "00112233445566778", "0011223344556g77", " 011223344556677"}) {
        const Config c = loadConfig(env({{"KRUGLAUF_SCRAMBLE_KEY", key}}));
        EXPECT_EQ(c.scrambleKey, defaults.scrambleKey) << '"' << key << '"';
        ASSERT_EQ(c.warnings.size(), 1u) << '"' << key << '"';
        EXPECT_NE(c.warnings[0].find("KRUGLAUF_SCRAMBLE_KEY"), std::string::npos);
        // A bad key costs only a warning and the online functions stay on, unlike a bad host in
        // the next test.
        EXPECT_TRUE(c.online());
    }
}

TEST(Config, AMalformedHostTurnsTheOnlineFunctionsOffInsteadOfFallingBack)
{
    // One variable is malformed at a time and the other two are unset, so their defaults would be
    // usable. All three hosts must be emptied nevertheless.
    for (const char* variable : {"KRUGLAUF_SCORE_HOST", "KRUGLAUF_WEB_HOST", "KRUGLAUF_REDIRECT_HOST"}) {
        for (const char* host : {"", "a b", "h/p", "h:0", "h:65536", "h:", "h:80x", "user@h", "[::1", "[]", "[:::::]", "-",
                                 "..", "0:1", "a..b", "a.", ".a", "-a.example", "a-.example", "1.2.3", "256.1.1.1",
                                 "01.2.3.4", "10.0.0.1.5", "[::1]x", "[::1]:", "[fe80::1%eth0]", "[1:2:3:4:5:6:7:8:9]",
                                 "[1::2::3]", "[12345::]", "[::1.2.3]", "::1", "http://h", "https://", "https://h/",
                                 "HTTPS://h", "https://https://h", "h\x1b[31m"}) {
            const Config c = loadConfig(env({{variable, host}}));
            const std::string shown = std::string(variable) + "=\"" + host + '"';
            EXPECT_FALSE(c.online()) << shown;
            EXPECT_NE(c.offReason.find(variable), std::string::npos) << c.offReason;
            // No host is left to send anything to, least of all the built-in one.
            EXPECT_EQ(c.scoreHost, "") << shown;
            EXPECT_EQ(c.webHost, "") << shown;
            EXPECT_EQ(c.redirectHost, "") << shown;
            // One bad variable gives one warning, although three hosts were emptied.
            ASSERT_EQ(c.warnings.size(), 1u) << shown;
            EXPECT_NE(c.warnings[0].find(variable), std::string::npos);
        }
    }
}

TEST(Config, NamesAndAddressesWithAnOptionalPortAndTlsArePassed)
{
    const struct {
        const char* value;
        bool tls;
        const char* authority;
    } cases[] = {
        {"localhost", false, "localhost"},
        {"a.b-c.example", false, "a.b-c.example"},
        {"host_1.test:8080", false, "host_1.test:8080"},
        {"3com.example", false, "3com.example"},
        {"10.0.0.1:80", false, "10.0.0.1:80"},
        {"[::1]", false, "[::1]"},
        {"[::]:81", false, "[::]:81"},
        {"[2001:DB8::1]:443", false, "[2001:DB8::1]:443"},
        {"[1:2:3:4:5:6:7:8]", false, "[1:2:3:4:5:6:7:8]"},
        {"[::ffff:10.0.0.1]:8080", false, "[::ffff:10.0.0.1]:8080"},
        {"https://scores.example", true, "scores.example"},
        {"https://[::1]:8443", true, "[::1]:8443"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(isValidHost(c.value)) << c.value;
        const Config config = loadConfig(env({{"KRUGLAUF_SCORE_HOST", c.value}}));
        EXPECT_TRUE(config.online()) << c.value;
        EXPECT_EQ(config.scoreHost, c.value);
        EXPECT_EQ(splitHost(c.value).tls, c.tls) << c.value;
        EXPECT_EQ(splitHost(c.value).authority, c.authority);
    }
}

TEST(Config, AMalformedHostIsShownWithItsControlCharactersEscaped)
{
    // The value holds an escape and a bell character, which a terminal would act on if the message
    // were printed raw. They must appear as the readable text \x1B and \x07.
    const Config c = loadConfig(env({{"KRUGLAUF_WEB_HOST", "evil\x1b]0;title\x07.example"}}));
    ASSERT_EQ(c.warnings.size(), 1u);
    EXPECT_NE(c.warnings[0].find("'evil\\x1B]0;title\\x07.example'"), std::string::npos) << c.warnings[0];
    // The raw escape is looked for in the warning and the raw bell in the reason, so both texts
    // are covered.
    EXPECT_EQ(c.warnings[0].find('\x1b'), std::string::npos);
    EXPECT_EQ(c.offReason.find('\x07'), std::string::npos);
}

TEST(Config, AHostNameWithLatin1LettersIsMalformedUnderALatin1Locale)
{
    // Under such a locale the C library's character tests can count bytes like 0xFC as letters.
    // The host check must give the same answer whatever the locale.
    Latin1Locale latin1;
    if (!latin1.available()) GTEST_SKIP() << "no Latin-1 locale installed and localedef could not build one";
    // The literals are split because the "c" and "e" that follow are hex digits and would
    // otherwise be read as part of the escape.
    for (const char* host : {"b\xFC" "cher.example", "stra\xDF" "e.example:80"}) {
        const Config c = loadConfig(env({{"KRUGLAUF_WEB_HOST", host}}));
        EXPECT_FALSE(c.online()) << host;
        EXPECT_EQ(c.webHost, "") << host;
    }
}
