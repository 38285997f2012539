// Machine facts for the report (speed, system description, own checksum) and their POSIX sources.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

#include "net/ScoreReport.h"
#include "platform/SystemInfo.h"
#include "platform/null/FakeSystemInfo.h"
#include "platform/posix/PosixSystemInfo.h"

namespace {
std::string writeTemp(const std::string& name, const std::string& bytes)
{
    const std::string path = ::testing::TempDir() + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    return path;
}

// A calendar clock that reads a fixed sequence, then repeats its last value + 100.
class ScriptedCalendar : public FakeSystemInfo {
public:
    explicit ScriptedCalendar(std::vector<int64_t> values) : values_(std::move(values)) {}
    int64_t calendarSeconds() override
    {
        ++reads;
        if (next_ < values_.size()) return values_[next_++];
        return values_.back() + 100;
    }

private:
    std::vector<int64_t> values_;
    size_t next_ = 0;
};
}  // namespace

TEST(MeasureSpeed, CountsReadsInJustUnderTwoSeconds)
{
    FakeSystemInfo system;
    system.readsPerSecond = 1000;
    // Reads 0..2R-1 wait for the boundary, read 2R+1 is t1 and 2R+2 the check; counting runs
    // from read 2R+3 to the first read of second t1+2 (read 4R).
    EXPECT_EQ(MeasureSpeed(&system), 1998);
    EXPECT_EQ(system.reads, 4000);
    EXPECT_EQ(MeasureSpeed(nullptr), 0);
}

TEST(MeasureSpeed, TheCountStopsAtItsLimitInsteadOfWrapping)
{
    // A clock that stops inside the window: a machine whose reads never end the count.
    class Frozen : public FakeSystemInfo {
    public:
        int64_t calendarSeconds() override { return ++reads == 1 ? 10 : 12; }
    } frozen;
    EXPECT_EQ(MeasureSpeed(&frozen, nullptr, 5000), 5000);
    // A limit above the signed range is held at its top, which the form can carry.
    FakeSystemInfo normal;
    normal.readsPerSecond = 1000;
    EXPECT_EQ(MeasureSpeed(&normal, nullptr, UINT32_MAX), 1998);
}

TEST(MeasureSpeed, ACancelEndsTheWaitWithZero)
{
    FakeSystemInfo stopped;
    stopped.readsPerSecond = 0;  // the second boundary never comes
    std::atomic<bool> cancel{true};
    EXPECT_EQ(MeasureSpeed(&stopped, &cancel), 0);
}

TEST(MeasureSpeed, ZeroWhenTheClockIsAlreadyPastTheWindow)
{
    ScriptedCalendar system({10, 10, 12, 20, 22});
    EXPECT_EQ(MeasureSpeed(&system), 0);
}

TEST(MeasureSpeed, ClockSteppedBackwardsDoesNotStretchTheWait)
{
    // Waiting from 1000, the clock is set back an hour; the wait continues from the new time.
    ScriptedCalendar waiting({1000, 1000, -2600, -2600, -2598, 50, 50, 50, 52});
    EXPECT_EQ(MeasureSpeed(&waiting), 2);
    EXPECT_LT(waiting.reads, 20);
    // Counting from 50, the clock goes back: counting stops there.
    ScriptedCalendar counting({10, 12, 50, 50, 50, 50, 3});
    EXPECT_EQ(MeasureSpeed(&counting), 3);
}

struct DescribeCase {
    uint32_t word;
    uint32_t processor;
    const char* text;
};

class Describe : public ::testing::TestWithParam<DescribeCase> {};

TEST_P(Describe, VersionWordAndProcessorType)
{
    EXPECT_EQ(DescribeSystem(GetParam().word, GetParam().processor), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Describe,
    ::testing::Values(DescribeCase{5u | (2u << 8) | (3790u << 16), 586, "CPU INTEL PENTIUM Ver 5.2 Build 3790"},
                      DescribeCase{6u | (1u << 8), 386, "CPU INTEL 386 Ver 6.1 Build 0"},
                      DescribeCase{6u | (1u << 8) | ((0xFFFFu << 16) & 0x7FFFFFFFu), 486,
                                   "CPU INTEL 486 Ver 6.1 Build 32767"},
                      DescribeCase{0x80000000u | (1057u << 16) | 3u | (10u << 8), 4000,
                                   "CPU MIPS R4000 Ver 3.10 Build 1057"},
                      DescribeCase{0xC3B60004u, 21064, "CPU ALPHA 21064 Ver 4.0 Build 0"},
                      DescribeCase{4u | (10u << 8) | (2222u << 16), 8664, "CPU UNKNOWN Ver 4.10 Build 2222"},
                      DescribeCase{0, 0, "CPU UNKNOWN Ver 0.0 Build 0"}));

TEST(Describe, WithoutSystemInfo) { EXPECT_EQ(DescribeSystem(nullptr), "CPU UNKNOWN Ver 0.0 Build 0"); }

TEST(PosixSystemInfo, ReleaseTextAsVersionWord)
{
    EXPECT_EQ(PosixSystemInfo::versionWordFromRelease("6.1.0-18-amd64"), 6u | (1u << 8));
    EXPECT_EQ(PosixSystemInfo::versionWordFromRelease("5.15.153.1-microsoft-standard"), 5u | (15u << 8) | (153u << 16));
    EXPECT_EQ(PosixSystemInfo::versionWordFromRelease("300.400.70000"), 255u | (255u << 8) | (0x7FFFu << 16));
    EXPECT_EQ(PosixSystemInfo::versionWordFromRelease("6"), 6u);
    EXPECT_EQ(PosixSystemInfo::versionWordFromRelease(""), 0u);
    EXPECT_EQ(PosixSystemInfo::versionWordFromRelease("garbage"), 0u);
}

TEST(PosixSystemInfo, MachineNameAsProcessorType)
{
    const std::pair<const char*, uint32_t> cases[] = {
        {"x86_64", 586}, {"i686", 586}, {"i586", 586}, {"i486", 486}, {"i386", 386}, {"mips64", 4000},
        {"alpha", 21064}, {"aarch64", 0}, {"riscv64", 0}, {"", 0}};
    for (const auto& [machine, type] : cases) EXPECT_EQ(PosixSystemInfo::processorTypeFromMachine(machine), type) << machine;
}

TEST(PosixSystemInfo, RealNameIsTheGecosFieldUpToItsFirstComma)
{
    struct Case {
        const char* gecos;
        const char* login;
        const char* name;
    };
    const Case cases[] = {
        {"Anna Berg,Room 12,555-1234,,", "anna", "Anna Berg"},
        {"J\xC3\xBCrgen Gro\xC3\x9F", "jg", "J\xC3\xBCrgen Gro\xC3\x9F"},
        {"& Smith,,,", "john", "John Smith"},  // '&' is the login, capitalised
        {"&", "", ""},
        {",,,", "anna", ""},
        {"", "anna", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(PosixSystemInfo::realNameFromGecos(c.gecos, c.login), c.name) << c.gecos;
}

TEST(PosixSystemInfo, ThisMachine)
{
    PosixSystemInfo system;
    EXPECT_NE(system.versionWord() & 0xFF, 0u);
    EXPECT_EQ(system.versionWord() & 0x80000000u, 0u);
    const std::string exe = system.executablePath();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(exe.front(), '/');
    struct stat st {};
    ASSERT_EQ(stat(exe.c_str(), &st), 0);
    uint32_t size = 0;
    ChecksumOwnFile(&system, size);
    EXPECT_EQ(size, static_cast<uint32_t>(st.st_size));
    EXPECT_LE(std::abs(system.calendarSeconds() - static_cast<int64_t>(std::time(nullptr))), 1);
}

TEST(Checksum, StandardCrc32)
{
    uint32_t size = 77;
    EXPECT_EQ(ChecksumFile(writeTemp("crc-check", "123456789"), size), 0xCBF43926u);
    EXPECT_EQ(size, 9u);
    EXPECT_EQ(ChecksumFile(writeTemp("crc-empty", ""), size), 0u);
    EXPECT_EQ(size, 0u);
    // Larger than one read buffer.
    std::string big(200000, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
    const uint32_t whole = ChecksumFile(writeTemp("crc-big", big), size);
    EXPECT_EQ(size, 200000u);
    EXPECT_NE(whole, ChecksumFile(writeTemp("crc-big2", big.substr(1)), size));
}

TEST(Checksum, UnreadableFileGivesZeroAndSizeZero)
{
    uint32_t size = 77;
    EXPECT_EQ(ChecksumFile(::testing::TempDir() + "no-such-file", size), 0u);
    EXPECT_EQ(size, 0u);
    size = 77;
    EXPECT_EQ(ChecksumFile(std::string(1024, 'a'), size), 0u);
    EXPECT_EQ(size, 0u);
    FakeSystemInfo noPath;
    size = 77;
    EXPECT_EQ(ChecksumOwnFile(&noPath, size), 0u);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(ChecksumOwnFile(nullptr, size), 0u);
}

// A platform without an executable file (the web page) states the three facts itself; they win
// over the version words, the file and the two-second count, and the figure keeps the count's limit.
TEST(MachineFacts, APlatformsOwnFactsAreUsedAsGiven)
{
    FakeSystemInfo page;
    page.exePath = writeTemp("own-file", "123456789");
    page.describedAs = "Chrome Linux x86_64";
    page.fileSum = SystemInfo::FileSum{0x12345678u, 499899u};
    page.speed = 123456;
    uint32_t size = 0;
    EXPECT_EQ(DescribeSystem(&page), "Chrome Linux x86_64");
    EXPECT_EQ(ChecksumOwnFile(&page, size), 0x12345678u);
    EXPECT_EQ(size, 499899u);
    EXPECT_EQ(MeasureSpeed(&page), 123456);
    EXPECT_EQ(page.reads, 0) << "the calendar clock was spun although the platform gave its figure";
    EXPECT_EQ(MeasureSpeed(&page, nullptr, 1000), 1000);
    page.speed = -5;
    EXPECT_EQ(MeasureSpeed(&page), 0);

    FakeSystemInfo desktop;
    desktop.exePath = page.exePath;
    EXPECT_EQ(DescribeSystem(&desktop), "CPU UNKNOWN Ver 0.0 Build 0");
    EXPECT_EQ(ChecksumOwnFile(&desktop, size), 0xCBF43926u);
    EXPECT_EQ(size, 9u);
}
