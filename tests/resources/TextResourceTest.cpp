// The string tables, menus and dialogs: embedded from res/ as the game reads them.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "ResourceFixture.h"

using restest::resource;

namespace {
// Reads the whole file in binary mode, so that no line end is translated and the tests compare its
// exact bytes. A file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> fileBytes(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
}  // namespace

TEST(TextResources, StringTablesAreStoredAsLatin1)
{
    const struct {
        int id;
        const char* file;
    } tables[] = {{0, "german.txt"}, {1, "english.txt"}};
    for (const auto& t : tables) {
        const auto path = std::filesystem::path(restest::resDir()) / "strings" / t.file;
        if (!std::filesystem::exists(path)) continue;
        SCOPED_TRACE(t.file);
        const auto source = fileBytes(path);
        const auto b = resource(ResourceType::StringTable, t.id);
        ASSERT_FALSE(b.empty());
        // Every UTF-8 sequence of the source became one byte; ASCII stays as it is.
        size_t sourceChars = 0;
        // Continuation bytes have the form 10xxxxxx, so counting the others counts characters: ü,
        // stored as C3 BC, adds one.
        for (uint8_t c : source)
            if ((c & 0xC0) != 0x80) ++sourceChars;
        // A leading byte order mark was counted once, for its EF; taking it off lets the embedded
        // table leave the mark out.
        if (source.size() >= 3 && source[0] == 0xEF && source[1] == 0xBB && source[2] == 0xBF) --sourceChars;
        EXPECT_LE(b.size(), source.size());
        EXPECT_GE(b.size(), sourceChars);
        // C3 followed by 80 to BF is how UTF-8 writes U+00C0 to U+00FF. Writing the bound as i + 1
        // < size keeps b[i + 1] inside the table.
        for (size_t i = 0; i + 1 < b.size(); ++i)
            ASSERT_FALSE(b[i] == 0xC3 && b[i + 1] >= 0x80 && b[i + 1] <= 0xBF) << "UTF-8 left at byte " << i;
    }
    // The German table uses its umlauts and sharp s as single Latin-1 bytes.
    const auto de = resource(ResourceType::StringTable, 0);
    if (!de.empty()) {
        const bool hasLatin1Letter = std::any_of(de.begin(), de.end(), [](uint8_t c) { return c >= 0xC0; });
        EXPECT_TRUE(hasLatin1Letter);
    }
}

TEST(TextResources, MenusAndDialogsAreEmbeddedAsWritten)
{
    const auto dir = std::filesystem::path(restest::resDir()) / "ui";
    if (!std::filesystem::exists(dir)) GTEST_SKIP() << "no menu or dialog sources yet";
    int seen = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        const std::string name = e.path().stem().string();
        ResourceType type;
        std::string id;
        if (name.rfind("menu-", 0) == 0) {
            type = ResourceType::Menu;
            id = name.substr(5);
        } else if (name.rfind("dialog-", 0) == 0) {
            type = ResourceType::Dialog;
            id = name.substr(7);
        } else {
            continue;
        }
        // Only plain digits reach std::stoi, which would throw on letters or an empty text:
        // menu-12.txt asks for menu 12, menu-a.txt is passed over.
        if (e.path().extension() != ".txt" || id.empty() || id.find_first_not_of("0123456789") != std::string::npos) continue;
        SCOPED_TRACE(name);
        const auto b = resource(type, std::stoi(id));
        const auto want = fileBytes(e.path());
        EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.end()), want);
        ++seen;
    }
    // A folder without one usable name would otherwise pass with nothing compared.
    EXPECT_GT(seen, 0);
}
