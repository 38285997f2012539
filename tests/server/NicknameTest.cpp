// Nicknames compared as people read them: folded forms, confusable skeletons, refused invisible
// characters, and the store's checks on both back ends.
#include "StoreFixture.h"
#include "server/Nickname.h"

TEST(Nickname, InvisibleAndUnassignedCharactersAreRefused)
{
    const struct {
        const char* nickname;
        bool acceptable;
    } cases[] = {
        {"Anna", true},
        {"J\xC3\xBCrgen", true},
        {"\xD0\x90nna", true},                  // Cyrillic A: acceptable alone, confusable beside "Anna"
        {"Der Wirt 42", true},
        {"An\xE2\x80\x8Bna", false},            // zero-width space
        {"An\xE2\x80\x8Dna", false},            // zero-width joiner
        {"\xE2\x80\x8F" "Anna", false},         // right-to-left mark
        {"Anna\xE2\x80\xAE", false},            // right-to-left override
        {"An\xC2\x85na", false},                // C1 control (NEL)
        {"An\xC2\xADna", false},                // soft hyphen
        {"An\xE3\x85\xA4na", false},            // Hangul filler, default-ignorable
        {"Ann\xEF\xB8\x8F" "a", false},         // variation selector
        {"An\xEE\x80\x80na", false},            // private use
        {"An\xCD\xB8na", false},                // U+0378, unassigned
        {"An\xE2\x80\xA8na", false},            // line separator
        {"tab\there", false},                   // the plain checks still hold
        {"<b>", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isAcceptableNickname(c.nickname), c.acceptable) << c.nickname;
}

TEST(Nickname, FoldedFormsAndSkeletonsMatchWhatLooksAlike)
{
    const struct {
        const char* a;
        const char* b;
        bool sameKey, sameSkeleton;
    } cases[] = {
        {"Anna", "anna", true, true},
        {"ANNA", "anna", true, true},
        {"Stra\xC3\x9F" "e", "STRASSE", true, true},              // sharp s folds to ss
        {"\xEF\xBC\xA1nna", "Anna", true, true},                  // fullwidth A is NFKC A
        {"\xD0\x90nna", "Anna", false, true},                     // Cyrillic A
        {"\xD0\xB0nna", "anna", false, true},                     // small Cyrillic a
        {"paypa1", "paypal", false, true},                        // digit one against l
        {"Anna", "Hanna", false, false},
        {"J\xC3\xBCrgen", "Jurgen", false, false},
    };
    for (const auto& c : cases) {
        const NicknameForms a = nicknameForms(c.a), b = nicknameForms(c.b);
        ASSERT_FALSE(a.key.empty());
        EXPECT_EQ(a.key == b.key, c.sameKey) << c.a << " / " << c.b;
        EXPECT_EQ(a.skeleton == b.skeleton, c.sameSkeleton) << c.a << " / " << c.b;
    }
    EXPECT_NE(nicknameFormsVersion().find("icu "), std::string::npos);
}

using NicknameStoreTest = StoreOnBackend;

TEST_P(NicknameStoreTest, ANicknameAlikeToATakenOneIsRefused)
{
    const int64_t anna = member("Anna");
    int n = 0;
    for (const char* alike : {"anna", "\xD0\x90nna", "\xEF\xBC\xA1nna", "ANNA", "\xD0\xB0nna"})
        EXPECT_EQ(store->addMember("x" + std::to_string(++n) + "@example.org", alike, "h", 1),
                  Store::AddResult::NicknameTaken)
            << alike;
    const int64_t bob = member("Bob");
    EXPECT_EQ(store->renameMember(bob, "\xD0\x90NNA"), Store::RenameResult::NicknameTaken);
    EXPECT_EQ(store->renameMember(anna, "ANNA"), Store::RenameResult::Renamed);  // alike to her own: fine
    EXPECT_EQ(store->memberById(anna)->nickname, "ANNA");
    EXPECT_EQ(store->renameMember(bob, "Anna"), Store::RenameResult::NicknameTaken);
    EXPECT_EQ(store->renameMember(bob, "Robert"), Store::RenameResult::Renamed);
    EXPECT_EQ(store->addMember("b2@example.org", "bob", "h", 1), Store::AddResult::Added);  // Bob's old one is free
    EXPECT_EQ(store->renameMember(999999, "Nobody"), Store::RenameResult::NoSuchMember);
}

TEST_P(NicknameStoreTest, FormsAreMadeAgainWhenTheUnicodeTablesChange)
{
    const int64_t anna = member("Anna");
    {
        auto c = store->pool().lease();
        c->exec("UPDATE members SET nickname_key = 'stale', nickname_skeleton = 'stale' WHERE id = ?1", {anna});
        c->exec("UPDATE server_meta SET value = 'icu 1.0 unicode 1.0' WHERE name = 'nickname_forms'");
    }
    EXPECT_EQ(store->addMember("c@example.org", "anna", "h", 1), Store::AddResult::Added);  // stale: not seen
    store->migrate();
    EXPECT_EQ(store->addMember("d@example.org", "\xD0\x90nna", "h", 1), Store::AddResult::NicknameTaken);
    auto c = store->pool().lease();
    EXPECT_EQ(c->exec("SELECT value FROM server_meta WHERE name = 'nickname_forms'").rows.at(0).text(0),
              nicknameFormsVersion());
}

INSTANTIATE_TEST_SUITE_P(Backends, NicknameStoreTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         backendName);
