// Online configuration from the environment, with the build defaults behind it.
#include <gtest/gtest.h>

#include <map>

#include "BuildConfig.h"
#include "Latin1Locale.h"
#include "net/Config.h"

namespace {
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
    EXPECT_EQ(c.scrambleKey, (std::array<uint8_t, 8>{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0xAF}));
}

TEST(Config, AMalformedKeyIsNamedAndTheBuiltInOneStays)
{
    const Config defaults = loadConfig(env({}));
    EXPECT_TRUE(defaults.warnings.empty());
    for (const char* key : {"", "0011223344556", "00112233445566778", "0011223344556g77", " 011223344556677"}) {
        const Config c = loadConfig(env({{"KRUGLAUF_SCRAMBLE_KEY", key}}));
        EXPECT_EQ(c.scrambleKey, defaults.scrambleKey) << '"' << key << '"';
        ASSERT_EQ(c.warnings.size(), 1u) << '"' << key << '"';
        EXPECT_NE(c.warnings[0].find("KRUGLAUF_SCRAMBLE_KEY"), std::string::npos);
        EXPECT_TRUE(c.online());
    }
}

TEST(Config, AMalformedHostTurnsTheOnlineFunctionsOffInsteadOfFallingBack)
{
    for (const char* variable : {"KRUGLAUF_SCORE_HOST", "KRUGLAUF_WEB_HOST", "KRUGLAUF_REDIRECT_HOST"}) {
        for (const char* host : {"", "a b", "h/p", "h:0", "h:65536", "h:", "h:80x", "user@h", "[::1", "[]"}) {
            const Config c = loadConfig(env({{variable, host}}));
            const std::string shown = std::string(variable) + "=\"" + host + '"';
            EXPECT_FALSE(c.online()) << shown;
            EXPECT_NE(c.offReason.find(variable), std::string::npos) << c.offReason;
            // No host is left to send anything to, least of all the built-in one.
            EXPECT_EQ(c.scoreHost, "") << shown;
            EXPECT_EQ(c.webHost, "") << shown;
            EXPECT_EQ(c.redirectHost, "") << shown;
            ASSERT_EQ(c.warnings.size(), 1u) << shown;
            EXPECT_NE(c.warnings[0].find(variable), std::string::npos);
        }
    }
}

TEST(Config, AHostNameWithLatin1LettersIsMalformedUnderALatin1Locale)
{
    Latin1Locale latin1;
    if (!latin1.available()) GTEST_SKIP() << "no Latin-1 locale installed and localedef could not build one";
    for (const char* host : {"b\xFC" "cher.example", "stra\xDF" "e.example:80"}) {
        const Config c = loadConfig(env({{"KRUGLAUF_WEB_HOST", host}}));
        EXPECT_FALSE(c.online()) << host;
        EXPECT_EQ(c.webHost, "") << host;
    }
}
