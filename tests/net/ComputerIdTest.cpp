// The computer identity: created once, read unchanged, replaced when malformed, formatted as a GUID.
#include "NetFixture.h"

namespace {
std::string storedId(MemoryKeyValueStore& store)
{
    auto v = store.read("ID");
    return v ? v->bytes : std::string();
}
}  // namespace

TEST_F(NetFixture, CreatedOnceThenReadUnchanged)
{
    MemoryKeyValueStore store;
    computerId() = ComputerId{};
    EnsureComputerId(&store);
    const std::string first = storedId(store);
    ASSERT_EQ(first.size(), 16u);
    EXPECT_EQ(store.read("ID")->type, KeyValueStore::Type::Binary);
    EXPECT_EQ(std::string(computerId().bytes.begin(), computerId().bytes.end()), first);
    EXPECT_NE(first, std::string(16, '\0'));
    // A GUID generator's marks: version 4, RFC variant.
    EXPECT_EQ(computerId().bytes[7] >> 4, 4);
    EXPECT_EQ(computerId().bytes[8] >> 6, 2);

    computerId() = ComputerId{};
    EnsureComputerId(&store);
    EXPECT_EQ(storedId(store), first);
    EXPECT_EQ(std::string(computerId().bytes.begin(), computerId().bytes.end()), first);
}

TEST_F(NetFixture, StoredValueOfTheWrongSizeIsReplaced)
{
    for (size_t size : {20u, 15u, 0u}) {
        MemoryKeyValueStore store;
        const std::string bad(size, '\x11');
        store.write("ID", KeyValueStore::Value{KeyValueStore::Type::Binary, bad});
        EnsureComputerId(&store);
        const std::string now = storedId(store);
        EXPECT_EQ(now.size(), 16u) << size;
        if (size >= 4) {
            EXPECT_NE(now.substr(0, 4), bad.substr(0, 4)) << size;
        }
        EXPECT_EQ(std::string(computerId().bytes.begin(), computerId().bytes.end()), now) << size;
    }
}

TEST_F(NetFixture, UnusableStoreLeavesTheValueInMemory)
{
    MemoryKeyValueStore store;
    store.usable = false;
    computerId() = ComputerId{};
    EnsureComputerId(&store);
    EXPECT_EQ(FormatComputerId(), "00000000-0000-0000-0000-000000000000");
    EnsureComputerId(nullptr);
    EXPECT_EQ(FormatComputerId(), "00000000-0000-0000-0000-000000000000");

    ComputerId known;
    known.bytes[0] = 0xAB;
    computerId() = known;
    EnsureComputerId(&store);
    EXPECT_EQ(computerId().bytes, known.bytes);
}

TEST_F(NetFixture, UnwritableStoreUsesTheNewValueUntilTheNextCall)
{
    MemoryKeyValueStore store;
    store.writable = false;
    EnsureComputerId(&store);
    const auto first = computerId().bytes;
    EXPECT_NE(FormatComputerId(), "00000000-0000-0000-0000-000000000000");
    EXPECT_FALSE(store.read("ID").has_value());
    EnsureComputerId(&store);
    EXPECT_NE(computerId().bytes, first);
}

TEST(FormatComputerId, LittleEndianNumbersThenBytes)
{
    ComputerId id;
    const uint8_t bytes[16] = {0x78, 0x56, 0x34, 0x12, 0x34, 0x12, 0x78, 0x56,
                               0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    std::copy(std::begin(bytes), std::end(bytes), id.bytes.begin());
    EXPECT_EQ(FormatComputerId(id), "12345678-1234-5678-0123-456789ABCDEF");
}
