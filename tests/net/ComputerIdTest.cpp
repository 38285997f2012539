// The computer identity: created once, read unchanged, replaced when malformed, formatted as a GUID.
#include "NetFixture.h"
#include "platform/null/MemoryKeyValueStore.h"

#include <cstdio>
#include <sys/stat.h>

#include "platform/null/FakeSystemInfo.h"
#include "platform/posix/PosixSystemInfo.h"

namespace {
// Reads back the raw bytes kept under "ID", so that the tests can compare what was stored with
// what the call left in memory. A missing value comes back as an empty string, just like a stored
// value of no length, which is why the tests check the size as well.
std::string storedId(MemoryKeyValueStore& store)
{
    auto v = store.read("ID");
    return v ? v->bytes : std::string();
}
}  // namespace

TEST_F(NetFixture, CreatedOnceThenReadUnchanged)
{
    MemoryKeyValueStore store;
    // Starts from a blank identity, so whatever is found afterwards must have come from the call.
    thisComputer = ComputerId{};
    EnsureComputerId(thisComputer, &store);
    const std::string first = storedId(store);
    ASSERT_EQ(first.size(), 16u);
    EXPECT_EQ(store.read("ID")->type, KeyValueStore::Type::Binary);
    EXPECT_EQ(std::string(thisComputer.bytes.begin(), thisComputer.bytes.end()), first);
    EXPECT_NE(first, std::string(16, '\0'));
    // A GUID generator's marks: version 4, RFC variant.
    EXPECT_EQ(thisComputer.bytes[7] >> 4, 4);
    // The version is looked for in byte 7 because the third group is stored low byte first. Byte 8
    // opens the part kept in plain order; its top two bits must be binary 10, which puts the byte
    // between 0x80 and 0xBF.
    EXPECT_EQ(thisComputer.bytes[8] >> 6, 2);

    // Blanking the copy in memory imitates a new run: the same sixteen bytes can now come back
    // only from the store.
    thisComputer = ComputerId{};
    EnsureComputerId(thisComputer, &store);
    EXPECT_EQ(storedId(store), first);
    EXPECT_EQ(std::string(thisComputer.bytes.begin(), thisComputer.bytes.end()), first);
}

TEST_F(NetFixture, StoredValueOfTheWrongSizeIsReplaced)
{
    // Too long, too short, and present but empty: only a value of exactly 16 bytes is kept.
    for (size_t size : {20u, 15u, 0u}) {
        MemoryKeyValueStore store;
        const std::string bad(size, '\x11');
        store.write("ID", KeyValueStore::Value{KeyValueStore::Type::Binary, bad});
        EnsureComputerId(thisComputer, &store);
        const std::string now = storedId(store);
        EXPECT_EQ(now.size(), 16u) << size;
        // The first four bytes show that the old value was not simply cut or padded to 16. An
        // empty value has no bytes to compare.
        if (size >= 4) {
            EXPECT_NE(now.substr(0, 4), bad.substr(0, 4)) << size;
        }
        EXPECT_EQ(std::string(thisComputer.bytes.begin(), thisComputer.bytes.end()), now) << size;
    }
}

TEST_F(NetFixture, UnusableStoreLeavesTheValueInMemory)
{
    MemoryKeyValueStore store;
    // With no usable store, or no store at all, no identity is made up: the blank value stays
    // blank.
    store.usable = false;
    thisComputer = ComputerId{};
    EnsureComputerId(thisComputer, &store);
    EXPECT_EQ(FormatComputerId(thisComputer), "00000000-0000-0000-0000-000000000000");
    EnsureComputerId(thisComputer, nullptr);
    EXPECT_EQ(FormatComputerId(thisComputer), "00000000-0000-0000-0000-000000000000");

    // An identity already in memory must survive such a call too, rather than be cleared by it.
    ComputerId known;
    known.bytes[0] = 0xAB;
    thisComputer = known;
    EnsureComputerId(thisComputer, &store);
    EXPECT_EQ(thisComputer.bytes, known.bytes);
}

TEST_F(NetFixture, UnwritableStoreUsesTheNewValueUntilTheNextCall)
{
    MemoryKeyValueStore store;
    // Unlike the unusable store above, this one can be read but not written. A new identity is
    // made and used, but the next call finds nothing stored and makes another, without regard to
    // the one in memory.
    store.writable = false;
    EnsureComputerId(thisComputer, &store);
    const auto first = thisComputer.bytes;
    EXPECT_NE(FormatComputerId(thisComputer), "00000000-0000-0000-0000-000000000000");
    EXPECT_FALSE(store.read("ID").has_value());
    EnsureComputerId(thisComputer, &store);
    EXPECT_NE(thisComputer.bytes, first);
}

TEST(FormatComputerId, LittleEndianNumbersThenBytes)
{
    ComputerId id;
    // 78 56 34 12 is read low byte first and prints as 12345678; the pairs 34 12 and 78 56 become
    // 1234 and 5678 in the same way. The last eight bytes print in the order they are stored.
    const uint8_t bytes[16] = {0x78, 0x56, 0x34, 0x12, 0x34, 0x12, 0x78, 0x56,
                               0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    std::copy(std::begin(bytes), std::end(bytes), id.bytes.begin());
    EXPECT_EQ(FormatComputerId(id), "12345678-1234-5678-0123-456789ABCDEF");
}

namespace {
// A system whose machine identifier a test chooses.
class MachineSystem : public FakeSystemInfo {
public:
    // An empty optional stands for a machine that has no identifier.
    std::optional<std::array<uint8_t, 16>> machineId() override { return id; }
    std::optional<std::array<uint8_t, 16>> id;
};
}  // namespace

TEST_F(NetFixture, TheMachineIdentifierGivesTheIdentityAndTheStoreStaysTheFallback)
{
    MachineSystem machine;
    machine.id = PosixSystemInfo::parseMachineId("0123456789abcdef0123456789abcdef\n");
    ASSERT_TRUE(machine.id);
    MemoryKeyValueStore store;
    // The store holds an identity of the right size, so this shows that the machine's identifier
    // wins over a usable stored one and leaves it untouched.
    store.write("ID", KeyValueStore::Value{KeyValueStore::Type::Binary, std::string(16, '\x11')});
    EnsureComputerId(thisComputer, &store, &machine);
    // Fixed for every run and every user of the machine; a change would make the server see a
    // new machine.
    EXPECT_EQ(FormatComputerId(thisComputer), "986A4344-5E54-4ED2-8F53-0ABBC2D4037B");
    EXPECT_EQ(storedId(store), std::string(16, '\x11'));
    // The same identifier with an empty store gives the same GUID, so the result does not depend
    // on the store's content.
    MemoryKeyValueStore empty;
    EnsureComputerId(thisComputer, &empty, &machine);
    EXPECT_EQ(FormatComputerId(thisComputer), "986A4344-5E54-4ED2-8F53-0ABBC2D4037B");
    EXPECT_EQ(storedId(empty).size(), 16u) << "the fallback is made for a later run without the identifier";
    // The identifier itself never shows in what is sent.
    EXPECT_EQ(FormatComputerId(thisComputer).find("01234567"), std::string::npos);

    // Flips the lowest bit of the last byte, 0xEF to 0xEE. One changed bit must give another
    // identity, which still carries the version and variant marks.
    machine.id->at(15) ^= 1;
    EnsureComputerId(thisComputer, &store, &machine);
    EXPECT_NE(FormatComputerId(thisComputer), "986A4344-5E54-4ED2-8F53-0ABBC2D4037B");
    EXPECT_EQ(thisComputer.bytes[7] >> 4, 4);
    EXPECT_EQ(thisComputer.bytes[8] >> 6, 2);
}

TEST_F(NetFixture, WithoutAMachineIdentifierTheStoredIdentityIsTheFallback)
{
    MachineSystem machine;  // no identifier
    MemoryKeyValueStore store;
    // None of the bytes is zero, as a string built from a literal would end there. Byte 7 is 0x56,
    // so this is not a version 4 GUID, and it is still taken as it stands: the marks are not
    // demanded of a stored value.
    const std::string stored = "\x78\x56\x34\x12\x34\x12\x78\x56\x9A\xBC\xDE\xF0\x12\x34\x56\x78";
    store.write("ID", KeyValueStore::Value{KeyValueStore::Type::Binary, stored});
    EnsureComputerId(thisComputer, &store, &machine);
    EXPECT_EQ(FormatComputerId(thisComputer), "12345678-1234-5678-9ABC-DEF012345678");
}

TEST(MachineIdFile, OnlyThirtyTwoLowerCaseHexDigitsCount)
{
    struct Case {
        const char* text;
        bool valid;
    };
    // The final newline may be missing. Refused are text that is no number, all zeros, capitals,
    // 31 digits, 33 digits, and 32 characters of which one is a dash.
    const Case cases[] = {{"0123456789abcdef0123456789abcdef\n", true}, {"0123456789abcdef0123456789abcdef", true},
                          {"", false},
                          {"uninitialized\n", false},
                          {"00000000000000000000000000000000\n", false},
                          {"0123456789ABCDEF0123456789ABCDEF\n", false},
                          {"0123456789abcdef0123456789abcde\n", false},
                          {"0123456789abcdef0123456789abcdef0\n", false},
                          {"0123456789abcdef-123456789abcdef\n", false}};
    for (const Case& c : cases) EXPECT_EQ(PosixSystemInfo::parseMachineId(c.text).has_value(), c.valid) << c.text;
}

TEST(MachineIdFile, ReadWithoutWaitingAndOnlyFromARegularFile)
{
    const std::string dir = ::testing::TempDir();
    PosixSystemInfo system;
    // The path can be set, so the test works on a file of its own instead of the system's.
    system.machineIdPath = dir + "/machine-id";
    {
        std::FILE* f = std::fopen(system.machineIdPath.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("0123456789abcdef0123456789abcdef\n", f);
        std::fclose(f);
    }
    ASSERT_TRUE(system.machineId());
    EXPECT_EQ(system.machineId()->at(0), 0x01);
    std::remove(system.machineIdPath.c_str());
    // The file was read successfully just before; an empty result now shows that the identifier is
    // not remembered between calls.
    EXPECT_FALSE(system.machineId());
    // The owner may read the FIFO, so permissions are not what makes the call give nothing. If the
    // open ever blocked, this test would hang rather than fail.
    ASSERT_EQ(::mkfifo(system.machineIdPath.c_str(), 0600), 0);
    EXPECT_FALSE(system.machineId());  // a blocking open would wait for a writer here
    std::remove(system.machineIdPath.c_str());
}
