// Settings store defaults and value conversions, and the file store's format, damage and failures.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <map>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/SettingsStore.h"
#include "platform/null/MemoryKeyValueStore.h"
#include "platform/posix/FileKeyValueStore.h"
#include "support/TestFiles.h"

namespace {

using Type = KeyValueStore::Type;
using Value = KeyValueStore::Value;
namespace fs = std::filesystem;

// Tests two layers: one turns typed bytes into numbers, strings and defaults, the other keeps
// those bytes in a text file. The first group runs over a store in memory, where the bytes can be
// planted and inspected directly. The file group works in a scratch folder and often opens another
// store on the same path after a write, so that the value must come from the disk and not from the
// writer's memory. Numbers travel as four bytes, lowest first, which this helper builds on any
// host: le32(0x1234) gives 34 12 00 00.
std::string le32(uint32_t v)
{
    std::string s;
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

TEST(SettingsStore, EverythingDefaultsWhenTheStoreCannotBeUsed)
{
    MemoryKeyValueStore memory;
    // A real value is present, so reading 0 below shows that the store was not consulted, not that
    // nothing was there.
    memory.values.emplace_back("language", Value{Type::Dword, le32(1)});
    memory.usable = false;
    SettingsStore unusable(&memory);
    EXPECT_FALSE(unusable.Open());
    SettingsStore none(nullptr);
    EXPECT_FALSE(none.Open());
    memory.usable = true;
    // The memory is usable again by now, so this store reads defaults only because Open was not
    // called. The first one still does so too: its failed Open counts, not the present state of
    // the memory.
    SettingsStore neverOpened(&memory);
    for (SettingsStore* s : {&unusable, &none, &neverOpened}) {
        EXPECT_EQ(s->ReadDword("language"), 0u);
        EXPECT_EQ(s->ReadString("lastLogin"), std::nullopt);
        EXPECT_FALSE(s->WriteDword("time", 5));
        EXPECT_FALSE(s->WriteString("lastLogin", "a"));
    }
}

// The stored type is ignored and only the bytes count: "12" is 31 32 in hex, read lowest byte
// first as 0x3231. More than four bytes give 0 and are not cut short; the overlong case starts
// with le32(5), so a truncating read would show up as 5.
TEST(SettingsStore, ReadDwordAcceptsAnyTypeOfAtMostFourBytes)
{
    struct Case {
        const char* what;
        Value stored;
        uint32_t expected;
    };
    const Case cases[] = {
        {"dword", {Type::Dword, le32(0xDEADBEEF)}, 0xDEADBEEF},
        {"language 7", {Type::Dword, le32(7)}, 7},
        {"two bytes, zero-extended", {Type::Binary, std::string("\x34\x12", 2)}, 0x1234},
        {"string data read as bytes", {Type::String, "12"}, 0x3231},
        {"empty", {Type::Binary, ""}, 0},
        {"longer than four bytes", {Type::Dword, le32(5) + le32(0)}, 0},
    };
    for (const Case& c : cases) {
        MemoryKeyValueStore memory;
        memory.values.emplace_back("time", c.stored);
        SettingsStore settings(&memory);
        ASSERT_TRUE(settings.Open());
        EXPECT_EQ(settings.ReadDword("time"), c.expected) << c.what;
        EXPECT_EQ(settings.ReadDword("absent"), 0u) << c.what;
    }
}

// The limit is inclusive: 1024 bytes are returned, 1025 give nullopt. An empty stored string stays
// an empty string, which differs from nullopt. The explicit length 15 keeps the final zero after
// the 14 characters of the address, which a plain literal would lose.
TEST(SettingsStore, ReadStringStopsAtAZeroAndRejectsOverlongData)
{
    struct Case {
        const char* what;
        Value stored;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"without terminator", {Type::String, "me@example.org"}, "me@example.org"},
        {"with terminator", {Type::String, std::string("me@example.org\0", 15)}, "me@example.org"},
        {"binary type", {Type::Binary, "abc"}, "abc"},
        {"1024 bytes", {Type::String, std::string(1024, 'x')}, std::string(1024, 'x')},
        {"1025 bytes", {Type::String, std::string(1025, 'x')}, std::nullopt},
        {"empty", {Type::String, ""}, ""},
    };
    for (const Case& c : cases) {
        MemoryKeyValueStore memory;
        memory.values.emplace_back("lastLogin", c.stored);
        SettingsStore settings(&memory);
        ASSERT_TRUE(settings.Open());
        EXPECT_EQ(settings.ReadString("lastLogin"), c.expected) << c.what;
    }
}

TEST(SettingsStore, WritesStoreTypedValuesWithoutTerminator)
{
    MemoryKeyValueStore memory;
    SettingsStore settings(&memory);
    ASSERT_TRUE(settings.Open());
    EXPECT_TRUE(settings.WriteDword("time", 0x01020304));
    EXPECT_TRUE(settings.WriteString("lastLogin", "anna"));
    ASSERT_EQ(memory.values.size(), 2u);
    EXPECT_EQ(memory.values[0].second.type, Type::Dword);
    EXPECT_EQ(memory.values[0].second.bytes, std::string("\x04\x03\x02\x01", 4));
    EXPECT_EQ(memory.values[1].second.type, Type::String);
    EXPECT_EQ(memory.values[1].second.bytes, "anna");
    // A refused write must report false and leave the earlier value readable.
    memory.writable = false;
    EXPECT_FALSE(settings.WriteDword("time", 1));
    EXPECT_EQ(settings.ReadDword("time"), 0x01020304u);
}

// Here the fallback comes from the setting itself, where ReadDword falls back to 0. Damaged means
// longer than four bytes: "on, please" has ten, so kMusic reads as its default 1. A stored 0 is a
// real value and must not be taken for an absent one, as the kAutoPause case shows.
TEST(SettingsStore, ATableSettingReadsItsAbsentValueWhenMissingOrDamaged)
{
    struct Case {
        const char* name;
        const Setting& setting;
        std::optional<Value> stored;
        uint32_t expected;
    };
    const Case cases[] = {
        {"a stored number", Settings::kZoom, Value{Type::Dword, le32(3)}, 3},
        {"a short number is zero-extended", Settings::kMusicVolume, Value{Type::Binary, "\x4b"}, 75},
        {"an absent number", Settings::kMusicVolume, std::nullopt, 100},
        {"an overlong number", Settings::kEffectsVolume, Value{Type::Binary, std::string(5, '\x19')}, 100},
        {"a switch stored off", Settings::kAutoPause, Value{Type::Dword, le32(0)}, 0},
        {"an absent switch that is on by default", Settings::kAutoPause, std::nullopt, 1},
        {"a damaged switch that is on by default", Settings::kMusic, Value{Type::String, "on, please"}, 1},
        {"an absent switch that is off by default", Settings::kFullScreen, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryKeyValueStore memory;
        if (c.stored) memory.values.emplace_back(c.setting.name, *c.stored);
        SettingsStore settings(&memory);
        ASSERT_TRUE(settings.Open());
        EXPECT_EQ(settings.read(c.setting), c.expected);
        // Any nonzero number counts as on, so the zoom of 3 reads as true.
        EXPECT_EQ(settings.readSwitch(c.setting), c.expected != 0);
    }
    SettingsStore closed(nullptr);
    EXPECT_EQ(closed.read(Settings::kAutoPause), 1u) << "an unusable store reads every default";
}

// GoogleTest builds a new fixture for each test, so each starts with its own scratch folder. The
// file's two parent folders do not exist until the store or the test creates them.
class FileStore : public ::testing::Test {
protected:
    fs::path file() const { return dir.path() / "config" / "brewco" / "Kruglauf"; }
    ScratchDir dir;
};

TEST_F(FileStore, CreatesPrivateDirectoriesAndStartsEmpty)
{
    FileKeyValueStore store(file().string());
    ASSERT_TRUE(store.open());
    EXPECT_EQ(store.read("language"), std::nullopt);
    // Opening has to create both missing levels, each open to the owner alone.
    for (const fs::path& d : {file().parent_path(), file().parent_path().parent_path()}) {
        struct stat st {};
        ASSERT_EQ(::stat(d.c_str(), &st), 0) << d;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << d;
    }
    EXPECT_FALSE(fs::exists(file())) << "opening alone writes nothing";
}

TEST_F(FileStore, OddBytesInNamesAndValuesRoundTrip)
{
    std::string every;
    for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
    const std::map<std::string, Value> values = {
        {"ID", {Type::Binary, every}},
        {"lastLogin", {Type::String, "a \"quoted\" \\ name\r\nwith\tbreaks\xE4\xF6"}},
        {std::string("na\"me\n\0x", 8), {Type::String, ""}},
        {"time", {Type::Dword, le32(0xFFFFFFFF)}},
        {"short dword", {Type::Dword, std::string("\x01", 1)}},
        {"empty binary", {Type::Binary, ""}},
    };
    {
        // This store is gone before the next one opens, so the values below can only come from the
        // file.
        FileKeyValueStore store(file().string());
        ASSERT_TRUE(store.open());
        for (const auto& [name, value] : values) ASSERT_TRUE(store.write(name, value)) << name;
    }
    FileKeyValueStore again(file().string());
    ASSERT_TRUE(again.open());
    for (const auto& [name, value] : values) {
        const auto got = again.read(name);
        ASSERT_TRUE(got) << name;
        EXPECT_EQ(got->type, value.type) << name;
        // Bytes are compared exactly, so the one-byte dword must come back as one byte and not be
        // widened to four.
        EXPECT_EQ(got->bytes, value.bytes) << name;
    }
    const std::string text = readWholeFile(file());
    EXPECT_NE(text.find("dword \"time\" 4294967295\n"), std::string::npos) << text;
    // Since the values include all 256 byte values, anything outside printable ASCII has to be
    // escaped in the file. A raw newline may only be the end of a line.
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        EXPECT_TRUE(u == '\n' || (u >= 0x20 && u < 0x7F)) << "the file stays plain ASCII text";
    }
}

// The cases spoil a line in different ways: 4294967296 is one more than 32 bits hold, others have
// a sign, an extra field, missing quotes, a bad escape or an unknown type. None may yield a
// partial value, such as 1 from "1 2". Damage does not make the store unusable, so open and write
// still succeed.
TEST_F(FileStore, DamagedContentReadsAsDefaultsAndCanBeOverwritten)
{
    const std::string cases[] = {
        std::string("\x00\xFF\xFE garbage \x01\x02", 14),
        "dword \"language\" 4294967296\n",  // too big
        "dword \"language\" -1\n",
        "dword \"language\" 1 2\n",
        "dword language 1\n",
        "string \"lastLogin\" \"unterminated\n",
        "string \"lastLogin\" \"bad \\q escape\"\n",
        "string \"lastLogin\" \"short \\x4\"\n",
        "float \"language\" 1\n",
        "string \"lastLogin\"\n",
        "\"language\" dword 1\n",
    };
    for (const std::string& content : cases) {
        fs::create_directories(file().parent_path());
        writeWholeFile(file(), content);
        FileKeyValueStore store(file().string());
        ASSERT_TRUE(store.open());
        EXPECT_EQ(store.read("language"), std::nullopt) << content.substr(0, 40);
        EXPECT_EQ(store.read("lastLogin"), std::nullopt) << content.substr(0, 40);
        EXPECT_TRUE(store.write("language", {Type::Dword, le32(1)}));
        FileKeyValueStore again(file().string());
        ASSERT_TRUE(again.open());
        ASSERT_TRUE(again.read("language"));
        EXPECT_EQ(again.read("language")->bytes, le32(1));
    }
}

// A damaged line costs only itself: the unterminated string ends at its line break and does not
// swallow the line for "x". The sample also shows that comments, blank lines, leading spaces and a
// carriage return before the newline are accepted.
TEST_F(FileStore, GoodLinesSurviveBesideDamagedOnes)
{
    fs::create_directories(file().parent_path());
    writeWholeFile(file(), "# comment\n\n  dword \"language\" 1\r\nstring \"lastLogin\" \"broken\nstring \"x\" \"ok\"\n");
    FileKeyValueStore store(file().string());
    ASSERT_TRUE(store.open());
    ASSERT_TRUE(store.read("language"));
    EXPECT_EQ(store.read("language")->bytes, le32(1));
    EXPECT_EQ(store.read("lastLogin"), std::nullopt);
    ASSERT_TRUE(store.read("x"));
    EXPECT_EQ(store.read("x")->bytes, "ok");
}

TEST_F(FileStore, AnUnreadableOrOverlargeFileIsNeverOverwritten)
{
    // A long comment pasted into it makes it someone's file: it reads as empty but is kept.
    const std::string large = "dword \"language\" 1\n# " + std::string(1 << 20, 'x') + "\n";
    const struct {
        const char* what;
        std::function<void(const fs::path&)> make;
        const char* problem;
    } cases[] = {
        {"a directory", [](const fs::path& f) { fs::create_directories(f); }, "not a regular file"},
        {"over 1 MiB", [&](const fs::path& f) { writeWholeFile(f, large); }, "larger than 1 MiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(file());
        fs::create_directories(file().parent_path());
        c.make(file());
        // A directory has no text to compare, so this stays empty and the last check only asks
        // whether the directory is still there.
        const auto before = fs::is_directory(file()) ? std::string() : readWholeFile(file());
        FileKeyValueStore store(file().string());
        ASSERT_TRUE(store.open());
        // Opening succeeds in both cases, so problem() is where the reason can be found.
        EXPECT_NE(store.problem().find(c.problem), std::string::npos) << store.problem();
        EXPECT_EQ(store.read("language"), std::nullopt);
        EXPECT_FALSE(store.write("language", {Type::Dword, le32(2)}));
        if (!before.empty()) EXPECT_EQ(readWholeFile(file()), before);
        else EXPECT_TRUE(fs::is_directory(file()));
    }
}

// The folders below "config" cannot be made while a plain file has that name, so open fails. Reads
// and writes afterwards must still be harmless calls that give nullopt and false. An empty path
// fails the same way, and SettingsStore passes the failure on.
TEST_F(FileStore, ANonDirectoryInThePathMakesTheStoreUnusable)
{
    writeWholeFile(dir.path() / "config", "a file, not a directory");
    FileKeyValueStore store(file().string());
    EXPECT_FALSE(store.open());
    EXPECT_EQ(store.read("language"), std::nullopt);
    EXPECT_FALSE(store.write("language", {Type::Dword, le32(1)}));
    FileKeyValueStore empty("");
    EXPECT_FALSE(empty.open());
    SettingsStore settings(&store);
    EXPECT_FALSE(settings.Open());
    EXPECT_EQ(settings.ReadDword("language"), 0u);
}

TEST_F(FileStore, AFailedWriteKeepsEveryValueStoredBefore)
{
    FileKeyValueStore store(file().string());
    ASSERT_TRUE(store.open());
    ASSERT_TRUE(store.write("language", {Type::Dword, le32(1)}));
    ASSERT_TRUE(store.write("lastLogin", {Type::String, "anna"}));
    const std::string before = readWholeFile(file());

    // Files may not grow past 200 bytes: writing the temporary file fails part-way.
    rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Growing a file past the limit raises SIGXFSZ, which by default ends the process. With the
    // signal ignored, the system call fails instead and the store can report it.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered, so the old one can be put back without special rights.
    small.rlim_cur = 200;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept for later because the limit applies to the whole process: it and the
    // handler are restored before the checks run.
    const bool written = store.write("lastLogin", {Type::String, std::string(500, 'z')});
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    // The same store must still answer "anna": a value that did not reach the disk may not stay in
    // its memory either.
    EXPECT_EQ(store.read("lastLogin")->bytes, "anna");
    EXPECT_EQ(readWholeFile(file()), before);
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(file().parent_path())) ++entries;
    EXPECT_EQ(entries, 1) << "no temporary file is left behind";
    FileKeyValueStore again(file().string());
    ASSERT_TRUE(again.open());
    EXPECT_EQ(again.read("language")->bytes, le32(1));
    EXPECT_EQ(again.read("lastLogin")->bytes, "anna");
}

// Both stores open before there is a file, so the second knows nothing of "language" when it
// writes "time". Its write has to take in what the file holds by then; writing out only its own
// values would drop the first one's.
TEST_F(FileStore, TwoRunningCopiesKeepEachOthersValues)
{
    FileKeyValueStore first(file().string()), second(file().string());
    ASSERT_TRUE(first.open());
    ASSERT_TRUE(second.open());
    ASSERT_TRUE(first.write("language", {Type::Dword, le32(1)}));
    ASSERT_TRUE(second.write("time", {Type::Dword, le32(99)}));
    FileKeyValueStore third(file().string());
    ASSERT_TRUE(third.open());
    EXPECT_TRUE(third.read("language"));
    EXPECT_TRUE(third.read("time"));
}

TEST_F(FileStore, AFifoInTheFilesPlaceNeitherHangsNorIsWrittenOver)
{
    fs::create_directories(file().parent_path());
    ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
    FileKeyValueStore store(file().string());
    ASSERT_TRUE(store.open());  // a blocking open would wait here for a writer for ever
    EXPECT_EQ(store.read("language"), std::nullopt);
    EXPECT_FALSE(store.write("language", {Type::Dword, le32(1)}));
    // lstat looks at the path itself, so a FIFO here shows that no plain file was moved into its
    // place.
    struct stat st {};
    ASSERT_EQ(::lstat(file().c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// Replacing the settings path itself would turn the link into a plain file and leave the target
// with old values. The store must follow the links to the end and write there, even when the
// target does not exist yet, and must keep what an existing target holds.
TEST_F(FileStore, ASymlinkedFileIsWrittenThroughToItsTarget)
{
    struct Case {
        const char* name;
        // A relative link counts from its own folder: from config/brewco, "../../dotfiles" leads
        // to dotfiles in the scratch folder.
        std::string link;      // what the settings path's link holds
        fs::path target;       // where the values must end up
        bool targetExists;
    };
    const fs::path dots = dir.path() / "dotfiles";
    const Case cases[] = {
        {"absolute", (dots / "kruglauf.conf").string(), dots / "kruglauf.conf", true},
        {"relative", "../../dotfiles/kruglauf.conf", dots / "kruglauf.conf", true},
        {"chain", (dots / "hop").string(), dots / "kruglauf.conf", true},
        {"dangling", (dots / "not-yet.conf").string(), dots / "not-yet.conf", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both folders are emptied so that the links and the entry count belong to this case
        // alone.
        fs::remove_all(dots);
        fs::remove_all(file().parent_path());
        fs::create_directories(dots);
        fs::create_directories(file().parent_path());
        if (c.targetExists) writeWholeFile(dots / "kruglauf.conf", "string \"lastLogin\" \"kept@example.org\"\n");
        fs::create_symlink(c.link, file());
        // The chain runs from the settings path to hop and on to kruglauf.conf, so this folder
        // ends with two entries where the other cases have one.
        if (std::string(c.name) == "chain") fs::create_symlink(dots / "kruglauf.conf", dots / "hop");

        FileKeyValueStore store(file().string());
        ASSERT_TRUE(store.open());
        ASSERT_TRUE(store.write("language", {Type::Dword, le32(1)}));
        EXPECT_TRUE(fs::is_symlink(file())) << "the link was replaced by a plain file";
        EXPECT_EQ(fs::read_symlink(file()).string(), c.link);
        const std::string text = readWholeFile(c.target);
        EXPECT_NE(text.find("dword \"language\" 1"), std::string::npos) << text;
        if (c.targetExists) {
            EXPECT_NE(text.find("kept@example.org"), std::string::npos) << text;
        }
        int entries = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(dots)) ++entries;
        EXPECT_EQ(entries, std::string(c.name) == "chain" ? 2 : 1) << "no temporary file is left behind";
    }
}

// Runs `body` in `copies` child processes at once and waits for all of them.
void inProcesses(int copies, const std::function<void(int copy)>& body)
{
    std::vector<pid_t> children;
    for (int copy = 0; copy < copies; ++copy) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child must leave through _exit: returning would let it carry on as a second test
        // runner, and a normal exit would run handlers and flush buffers inherited from the
        // parent. A failed expectation in the child would not reach the parent either, so the body
        // reports failure through its exit code.
        if (pid == 0) {
            body(copy);
            ::_exit(0);
        }
        children.push_back(pid);
    }
    // Waiting starts only after all children exist, otherwise they would run one after another.
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

// Two kinds of loss are looked for. Each copy writes 100 keys of its own, so a missing key means
// one copy overwrote the other's file. Both also add 10 to the same "time" 100 times, which
// reaches 2 * 100 * 10 = 2000 only if reading, adding and writing back happen as one step between
// processes.
TEST_F(FileStore, TwoProcessesWritingAtOnceLoseNothing)
{
    fs::create_directories(file().parent_path());
    constexpr int kKeys = 100;
    inProcesses(2, [&](int copy) {
        FileKeyValueStore store(file().string());
        // The codes 3, 4 and 5 tell a failed open, write and addition apart; the parent only
        // requires 0.
        if (!store.open()) ::_exit(3);
        SettingsStore settings(&store);
        if (!settings.Open()) ::_exit(3);
        for (int i = 0; i < kKeys; ++i) {
            if (!store.write("copy" + std::to_string(copy) + "-" + std::to_string(i), {Type::Dword, le32(i)})) ::_exit(4);
            if (!settings.AddDword("time", 10)) ::_exit(5);
        }
    });
    FileKeyValueStore store(file().string());
    ASSERT_TRUE(store.open());
    int found = 0;
    for (int copy = 0; copy < 2; ++copy)
        for (int i = 0; i < kKeys; ++i)
            if (store.read("copy" + std::to_string(copy) + "-" + std::to_string(i))) ++found;
    EXPECT_EQ(found, 2 * kKeys);
    SettingsStore settings(&store);
    ASSERT_TRUE(settings.Open());
    EXPECT_EQ(settings.ReadDword("time"), 2u * kKeys * 10u) << "an addition was lost";
}

TEST_F(FileStore, AWriteThatCannotGetTheLockFailsInsteadOfWritingWithoutIt)
{
    FileKeyValueStore other(file().string());
    ASSERT_TRUE(other.open());
    ASSERT_TRUE(other.write("time", {Type::Dword, le32(7)}));
    const int held = ::open(file().parent_path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(held, 0);
    // The lock is taken on the folder, not on the settings file. An flock belongs to the open file
    // description, so this separate descriptor shuts out the stores below even within one process.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    FileKeyValueStore store(file().string());
    // Shortens the wait so that the refused write returns after about 50 ms.
    store.lockWaitMs = 50;
    ASSERT_TRUE(store.open());
    EXPECT_FALSE(store.write("language", {Type::Dword, le32(1)}));
    EXPECT_NE(store.lastError.find("lock"), std::string::npos);
    FileKeyValueStore meanwhile(file().string());
    // Opening and reading work while the lock is held; only writing needs it.
    ASSERT_TRUE(meanwhile.open());
    EXPECT_FALSE(meanwhile.read("language"));
    ::close(held);
    // Closing the descriptor dropped the lock, so the same store can write again without being
    // reopened. The value of "time" written earlier by the other store must survive this.
    EXPECT_TRUE(store.write("language", {Type::Dword, le32(1)}));
    FileKeyValueStore again(file().string());
    ASSERT_TRUE(again.open());
    EXPECT_EQ(again.read("language")->bytes, le32(1));
    EXPECT_EQ(again.read("time")->bytes, le32(7));
}

TEST_F(FileStore, SettingsPersistAcrossRuns)
{
    {
        // The store is declared before the settings that point to it, so it outlives them. Both
        // end with this block, as they would at the end of a run.
        FileKeyValueStore file1(file().string());
        SettingsStore settings(&file1);
        ASSERT_TRUE(settings.Open());
        EXPECT_TRUE(settings.WriteDword("language", 1));
        EXPECT_TRUE(settings.WriteDword("time", 123456));
        EXPECT_TRUE(settings.WriteString("lastLogin", "me@example.org"));
    }
    FileKeyValueStore file2(file().string());
    SettingsStore settings(&file2);
    ASSERT_TRUE(settings.Open());
    EXPECT_EQ(settings.ReadDword("language"), 1u);
    EXPECT_EQ(settings.ReadDword("time"), 123456u);
    EXPECT_EQ(settings.ReadString("lastLogin"), "me@example.org");
}

// An XDG variable counts only if it holds an absolute path: "relative" and an empty value fall
// back to HOME just like an unset one. With no HOME either, the result is an empty path, which a
// file store refuses to open. The two paths use different folder names, "brewco" and "brew-co",
// and these must stay as they are for existing files to be found.
TEST(StorePaths, FollowTheXdgVariablesWithHomeFallbacks)
{
    struct Case {
        std::map<std::string, std::string> env;
        std::string settings, identity;
    };
    const Case cases[] = {
        {{{"XDG_CONFIG_HOME", "/cfg"}, {"XDG_DATA_HOME", "/data"}, {"HOME", "/home/u"}},
         "/cfg/brewco/Kruglauf", "/data/brew-co/ComputerID"},
        {{{"HOME", "/home/u"}}, "/home/u/.config/brewco/Kruglauf", "/home/u/.local/share/brew-co/ComputerID"},
        {{{"XDG_CONFIG_HOME", "relative"}, {"XDG_DATA_HOME", ""}, {"HOME", "/home/u"}},
         "/home/u/.config/brewco/Kruglauf", "/home/u/.local/share/brew-co/ComputerID"},
        {{}, "", ""},
    };
    for (const Case& c : cases) {
        // The lookup is passed in, so the cases do not depend on the real environment. The
        // returned pointer refers to text inside c.env, which outlives both calls.
        const EnvLookup env = [&](const char* name) -> const char* {
            const auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        };
        EXPECT_EQ(settingsFilePath("Kruglauf", env), c.settings);
        EXPECT_EQ(identityFilePath(env), c.identity);
    }
    const EnvLookup home = [](const char* name) -> const char* { return std::string(name) == "HOME" ? "/h" : nullptr; };
    // A space in the name becomes an underscore in the file name.
    EXPECT_EQ(settingsFilePath("Mein Spiel", home), "/h/.config/brewco/Mein_Spiel");
}

}  // namespace
