// The settings writer: callers never wait on the disk or another copy's lock, changes are written
// many at a time and never without the lock, what is left at the end goes into a side file that
// the next start merges, and a problem is named once.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "platform/SettingsStore.h"
#include "platform/posix/FileKeyValueStore.h"
#include "platform/posix/SettingsWriter.h"
#include "support/TestFiles.h"

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A frame of the window may not take longer than this, whatever the disk or the other copy does.
constexpr auto kFrame = 60ms;

class SettingsWriterTest : public ::testing::Test {
protected:
    fs::path file() const { return dir.path() / "brewco" / "Kruglauf"; }
    void SetUp() override { fs::create_directories(file().parent_path()); }

    // The settings lock as another running copy holds it.
    struct HeldLock {
        int fd;
        explicit HeldLock(const fs::path& folder) : fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY))
        {
            EXPECT_EQ(::flock(fd, LOCK_EX), 0);
        }
        void release()
        {
            if (fd >= 0) ::close(fd);
            fd = -1;
        }
        ~HeldLock() { release(); }
    };

    std::unique_ptr<SettingsWriter> writer()
    {
        return std::make_unique<SettingsWriter>(file().string(), [this](const std::string& line) {
            std::lock_guard<std::mutex> hold(mutex);
            complaints.push_back(line);
        });
    }
    // What a later start finds in the file itself.
    std::optional<uint32_t> onDisk(const std::string& name)
    {
        FileKeyValueStore f(file().string());
        if (!f.open() || !f.read(name)) return std::nullopt;
        return KeyValueStore::dwordOf(f.read(name));
    }
    std::vector<fs::path> sideFiles()
    {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(file().parent_path()))
            if (e.path().filename().string().rfind("Kruglauf.unsaved-", 0) == 0) out.push_back(e.path());
        return out;
    }
    std::vector<std::string> complained()
    {
        std::lock_guard<std::mutex> hold(mutex);
        return complaints;
    }

    ScratchDir dir;
    std::mutex mutex;
    std::vector<std::string> complaints;
};

// The longest a call took, over `calls` calls of `step`.
template <class Step>
Clock::duration longest(int calls, Step step)
{
    Clock::duration worst{};
    for (int i = 0; i < calls; ++i) {
        const auto start = Clock::now();
        step(i);
        worst = std::max(worst, Clock::now() - start);
    }
    return worst;
}

void slowDisk(SettingsWriter& w, std::chrono::milliseconds delay)
{
    w.file().sync = [delay](int fd) {
        std::this_thread::sleep_for(delay);
        return ::fsync(fd);
    };
}
}  // namespace

TEST_F(SettingsWriterTest, ChangesAreSeenAtOnceAndReachTheFile)
{
    {
        FileKeyValueStore before(file().string());
        ASSERT_TRUE(before.open());
        ASSERT_TRUE(before.write("time", KeyValueStore::dword(1000)));
    }
    auto w = writer();
    SettingsStore settings(w.get());
    ASSERT_TRUE(settings.Open());
    ASSERT_TRUE(SettingsStore(w.get()).Open());  // a second user shares the one writer
    EXPECT_TRUE(settings.WriteDword("zoom", 3));
    EXPECT_TRUE(settings.AddDword("time", 250));
    EXPECT_TRUE(settings.WriteString("lastLogin", "anna@example.org"));
    EXPECT_EQ(settings.ReadDword("zoom"), 3u);
    EXPECT_EQ(settings.ReadDword("time"), 1250u);
    EXPECT_EQ(settings.ReadString("lastLogin"), "anna@example.org");
    ASSERT_TRUE(w->waitUntilWritten(10s));
    EXPECT_EQ(onDisk("zoom"), 3u);
    EXPECT_EQ(onDisk("time"), 1250u);
    w->finish();
    EXPECT_FALSE(settings.WriteDword("zoom", 4));  // after the end nothing more is taken
    EXPECT_TRUE(sideFiles().empty());
    EXPECT_TRUE(complained().empty());
}

TEST_F(SettingsWriterTest, AHeldLockOrASlowDiskNeverHoldsUpTheCallerAndManyChangesMakeFewWrites)
{
    auto w = writer();
    slowDisk(*w, 700ms);
    SettingsStore settings(w.get());
    ASSERT_TRUE(settings.Open());
    {
        HeldLock other(file().parent_path());
        // 50 quick zoom changes and the play time, while the other copy keeps the lock.
        EXPECT_LT(longest(50, [&](int i) { settings.WriteDword("zoom", 1 + i % 4); }), kFrame);
        EXPECT_LT(longest(10, [&](int) { settings.AddDword("time", 100); }), kFrame);
        std::this_thread::sleep_for(100ms);
        EXPECT_FALSE(onDisk("zoom")) << "written without the lock";
        other.release();
        // The slow flush of the first write is under way: more changes meanwhile still cost nothing.
        std::this_thread::sleep_for(100ms);
        EXPECT_LT(longest(50, [&](int i) { settings.WriteDword("zoom", 1 + (i + 1) % 4); }), kFrame);
        EXPECT_LT(longest(50, [&](int) { settings.ReadDword("zoom"); }), kFrame);
    }
    ASSERT_TRUE(w->waitUntilWritten(20s));
    EXPECT_LE(w->replacements(), 2);
    EXPECT_EQ(onDisk("zoom"), 3u);
    EXPECT_EQ(onDisk("time"), 1000u);
}

TEST_F(SettingsWriterTest, TwoCopiesOneOnASlowDiskKeepEachOthersChanges)
{
    auto slow = writer(), quick = writer();
    slowDisk(*slow, 400ms);
    SettingsStore a(slow.get()), b(quick.get());
    ASSERT_TRUE(a.Open());
    ASSERT_TRUE(b.Open());
    for (int i = 0; i < 5; ++i) {
        a.AddDword("time", 1000);
        b.AddDword("time", 7);
        a.WriteDword("fullScreen", 1);
        b.WriteDword("zoom", 2);
        std::this_thread::sleep_for(50ms);
    }
    slow->finish();
    quick->finish();
    EXPECT_EQ(onDisk("time"), 5035u);
    EXPECT_EQ(onDisk("fullScreen"), 1u);
    EXPECT_EQ(onDisk("zoom"), 2u);
    EXPECT_TRUE(sideFiles().empty());
}

TEST_F(SettingsWriterTest, AtTheEndALockHeldTooLongLeavesASideFileThatTheNextStartMergesOnce)
{
    {
        FileKeyValueStore before(file().string());
        ASSERT_TRUE(before.open());
        ASSERT_TRUE(before.write("time", KeyValueStore::dword(1000)));
    }
    HeldLock other(file().parent_path());
    {
        auto w = writer();
        SettingsStore settings(w.get());
        ASSERT_TRUE(settings.Open());
        settings.AddDword("time", 500);
        settings.WriteDword("fullScreen", 1);
        const auto start = Clock::now();
        w->finish(300ms);
        EXPECT_LT(Clock::now() - start, 2s);
    }
    ASSERT_EQ(sideFiles().size(), 1u);
    EXPECT_EQ(onDisk("time"), 1000u);
    other.release();
    std::this_thread::sleep_for(200ms);  // the writer still queued for the lock gives it up untouched
    EXPECT_EQ(onDisk("time"), 1000u);
    EXPECT_EQ(onDisk("fullScreen"), std::nullopt);

    // Two copies start together: both see the last run's changes, and they are counted once.
    auto next = writer(), beside = writer();
    SettingsStore n(next.get()), m(beside.get());
    ASSERT_TRUE(n.Open());
    ASSERT_TRUE(m.Open());
    EXPECT_EQ(n.ReadDword("time"), 1500u);
    EXPECT_EQ(m.ReadDword("fullScreen"), 1u);
    n.AddDword("time", 25);
    m.AddDword("time", 5);
    EXPECT_EQ(n.ReadDword("time"), 1525u);
    next->finish();
    beside->finish();
    EXPECT_EQ(onDisk("time"), 1530u);
    EXPECT_EQ(onDisk("fullScreen"), 1u);
    EXPECT_TRUE(sideFiles().empty());
}

TEST_F(SettingsWriterTest, SettingsThatCannotBeKeptAreNamedOnce)
{
    // A full disk: the changes stay in memory for the run, the problem is told once.
    {
        auto w = writer();
        w->file().sync = [](int) {
            errno = ENOSPC;
            return -1;
        };
        SettingsStore settings(w.get());
        ASSERT_TRUE(settings.Open());
        settings.WriteDword("zoom", 2);
        w->waitUntilWritten(200ms);
        std::this_thread::sleep_for(100ms);
        settings.WriteDword("zoom", 3);
        std::this_thread::sleep_for(200ms);
        EXPECT_EQ(settings.ReadDword("zoom"), 3u);
        const auto problem = settings.takeProblem();
        ASSERT_TRUE(problem);
        EXPECT_NE(problem->find("No space left on device"), std::string::npos) << *problem;
        EXPECT_NE(problem->find(file().string()), std::string::npos) << *problem;
        EXPECT_FALSE(settings.takeProblem());
        w->file().sync = [](int fd) { return ::fsync(fd); };
    }
    ASSERT_EQ(complained().size(), 1u) << complained().front();
    complaints.clear();

    // Someone's big file in its place: kept as it is, named once, and no side file either.
    for (const auto& p : sideFiles()) fs::remove(p);
    const std::string large = "dword \"zoom\" 1\n# " + std::string((1 << 20) + 10, 'x') + "\n";
    writeWholeFile(file(), large);
    {
        auto w = writer();
        SettingsStore settings(w.get());
        ASSERT_TRUE(settings.Open());
        EXPECT_FALSE(settings.WriteDword("zoom", 4));
        EXPECT_FALSE(settings.AddDword("time", 9));
        const auto problem = settings.takeProblem();
        ASSERT_TRUE(problem);
        EXPECT_NE(problem->find("larger than 1 MiB"), std::string::npos) << *problem;
        w->finish();
    }
    EXPECT_EQ(readWholeFile(file()), large);
    EXPECT_TRUE(sideFiles().empty());
    ASSERT_EQ(complained().size(), 1u);
}
