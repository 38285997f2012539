// The report form as the server reads it: what the program's own encoder writes decodes back to
// the same values, and every damaged or doctored report is caught with the right fault.
#include <gtest/gtest.h>

#include <functional>

#include "engine/CounterWords.h"
#include "net/ScoreForm.h"
#include "net/ScoreReport.h"

namespace {
// Both body() and withField() scramble with this key and the tests unscramble with it, so an
// edited field decodes as readily as an untouched one.
const ScrambleKey kKey = {0x5B, 0x3A, 0x9C, 0x1D, 0x7E, 0x2F, 0x48, 0x60};
const char* kId = "12345678-1234-5678-0123-456789ABCDEF";

// The counter word is encoded from the score and its check from that word, so a fresh report
// agrees with itself. A test that changes the score afterwards leaves both at the old value.
ScoreReport report(int32_t score)
{
    ScoreReport r;
    r.loginName = "ann@x.example";
    r.password = "pw\xE4";  // a Latin-1 letter travels as one byte
    r.score = score;
    r.bestGamePlayTime = 61000;
    r.totalPlayTime = 123456;
    r.gameId = 28;
    r.counterWord = counter_words::Encode(score);
    r.counterCheck = counter_words::CheckOf(r.counterWord);
    return r;
}

// The file size lies 256 below 2^32, so adding a score of 1200 wraps the 32-bit sum to 944.
MachineFacts machine()
{
    MachineFacts m;
    m.speed = 4242;
    m.description = "CPU INTEL PENTIUM Ver 6.1 Build 0";
    m.checksum = 0xCBF43926u;
    m.fileSize = 0xFFFFFF00u;  // the size-plus-score sum wraps
    return m;
}

std::string body(const ScoreReport& r) { return BuildReportForm(r, machine(), kId, kKey); }

// Replaces the value of `key` in a body with the scramble of `text`.
std::string withField(std::string b, const std::string& key, const std::string& text)
{
    // The first key has no & before it, so its marker is the bare "f1=", and the marker's length
    // leads to the value. The key must be in the body, since the result of find is not checked.
    const std::string marker = (key == "f1" ? "" : "&") + key + "=";
    const size_t start = b.find(key == "f1" ? "f1=" : marker);
    const size_t value = start + marker.size();
    // A value runs to the next &, or to the end of the body for the last key.
    const size_t end = b.find('&', value);
    return b.replace(value, (end == std::string::npos ? b.size() : end) - value, ScrambleHex(text, kKey));
}
}  // namespace

TEST(ServerForm, TheProgramsReportDecodesToItsValues)
{
    ReportForm f;
    // ASSERT stops here on a fault, because the checks below read the decoded form.
    ASSERT_EQ(DecodeReportForm(body(report(1200)), kKey, f), FormFault::None);
    EXPECT_EQ(f.loginName, "ann@x.example");
    EXPECT_EQ(f.password, "pw\xE4");
    EXPECT_EQ(f.gameId, 28);
    EXPECT_EQ(f.score, 1200);
    EXPECT_EQ(f.bestGamePlayTime, 61000);
    EXPECT_EQ(f.totalPlayTime, 123456);
    EXPECT_EQ(f.speed, 4242);
    EXPECT_EQ(f.system, "CPU INTEL PENTIUM Ver 6.1 Build 0");
    EXPECT_EQ(f.checksum, 0xCBF43926u);
    EXPECT_EQ(f.fileSize, 0xFFFFFF00u);
    EXPECT_EQ(f.computerId, kId);
    // The score's decimal digits and the login name are joined with nothing between them.
    EXPECT_EQ(f.scoreAndName, "1200ann@x.example");
    EXPECT_EQ(f.counterWord, counter_words::Encode(1200));
    EXPECT_EQ(CheckReportForm(f, 28), FormFault::None);
    // Encoding the decoded values gives the body back byte for byte.
    EXPECT_EQ(EncodeReportForm(f, kKey), body(report(1200)));
}

TEST(ServerForm, ScrambleRoundTripsAndRefusesBadHex)
{
    std::string text;
    // The explicit length 2 keeps the NUL byte, which would otherwise end the string at once. One
    // output string serves all rounds, so each call has to replace what the last one left.
    for (const std::string& s : std::vector<std::string>{"", "a", "0123456789abcdefXYZ", std::string("\0\xFF", 2)}) {
        ASSERT_TRUE(UnscrambleHex(ScrambleHex(s, kKey), kKey, text));
        EXPECT_EQ(text, s);
    }
    // Refused are an odd number of digits, a letter beyond F, and a space in place of a digit.
    EXPECT_FALSE(UnscrambleHex("ABC", kKey, text));
    EXPECT_FALSE(UnscrambleHex("G0", kKey, text));
    EXPECT_FALSE(UnscrambleHex("0 ", kKey, text));
}

TEST(ServerForm, DamagedBodiesAreMalformed)
{
    const std::string good = body(report(1200));
    // Rows built with withField are scrambled properly and fail on their content: 4294967296, for
    // example, is 2^32 and fits no 32-bit score. The "odd hex" row removes the last digit before
    // &f5=, which leaves that value with half a byte.
    const struct {
        const char* what;
        std::string body;
    } cases[] = {
        {"empty", ""},
        {"truncated", good.substr(0, good.size() / 2)},
        {"last key missing", good.substr(0, good.rfind("&fi="))},
        {"key repeated", good + "&fi="},
        {"unknown key", good + "&fj="},
        {"pair without =", good + "&fi"},
        {"odd hex", std::string(good).erase(good.find("&f5=") - 1, 1)},
        {"game number not decimal", std::string(good).replace(good.find("f2=28"), 5, "f2=2x")},
        {"score not a number", withField(good, "f4", "12a0")},
        {"score with a plus", withField(good, "f4", "+1200")},
        {"score with leading zero", withField(good, "f4", "01200")},
        {"score beyond 32 bits", withField(good, "f4", "4294967296")},
        {"negative size", withField(good, "f9", "-1")},
        {"identity too short", withField(good, "fc", "1234")},
        {"identity in lower case", withField(good, "fc", "12345678-1234-5678-0123-456789abcdef")},
        {"name too long", withField(good, "f1", std::string(kMaxFormText + 1, 'a'))},
    };
    for (const auto& c : cases) {
        // A new form for each case keeps values of an earlier one out of the result.
        ReportForm f;
        EXPECT_EQ(DecodeReportForm(c.body, kKey, f), FormFault::Malformed) << c.what;
    }
    // A body scrambled with another key does not read as numbers.
    ScrambleKey other = kKey;
    other[3] ^= 0x40;
    ReportForm f;
    EXPECT_EQ(DecodeReportForm(good, other, f), FormFault::Malformed);
}

TEST(ServerForm, DoctoredReportsFailTheirChecks)
{
    // A row alters either the report before it is encoded (change) or the finished body (edit);
    // the unused one is null. Rewriting counter and check for 5000 makes those two agree with each
    // other but not with the score of 1200.
    const struct {
        const char* what;
        std::function<void(ScoreReport&)> change;
        std::function<std::string(const std::string&)> edit;
        FormFault fault;
    } cases[] = {
        {"tampered flag: the program negates the score", [](ScoreReport& r) { r.score = -r.score; }, nullptr,
         FormFault::Tampered},
        {"score raised after the counter", [](ScoreReport& r) { r.score = 99999; }, nullptr, FormFault::Tampered},
        {"counter word changed", [](ScoreReport& r) { r.counterWord ^= 1; }, nullptr, FormFault::Tampered},
        {"counter and check both rewritten for a higher score",
         [](ScoreReport& r) { r.counterWord = counter_words::Encode(5000); r.counterCheck = counter_words::CheckOf(r.counterWord); },
         nullptr, FormFault::Tampered},
        {"other game", [](ScoreReport& r) { r.gameId = 27; }, nullptr, FormFault::WrongGame},
        {"score edited in the body", nullptr,
         [](const std::string& b) { return withField(b, "f4", "1300"); }, FormFault::Tampered},
        {"name edited in the body", nullptr,
         [](const std::string& b) { return withField(b, "f1", "bob@x.example"); }, FormFault::Tampered},
        {"size-plus-score edited", nullptr,
         [](const std::string& b) { return withField(b, "fb", "1"); }, FormFault::SizeMismatch},
        {"size edited", nullptr,
         [](const std::string& b) { return withField(b, "f9", "1000"); }, FormFault::SizeMismatch},
    };
    for (const auto& c : cases) {
        ScoreReport r = report(1200);
        if (c.change) c.change(r);
        // Encoding comes after the change, so the joined score and name already carry the altered
        // score and the counter word is what gives it away.
        std::string b = body(r);
        if (c.edit) b = c.edit(b);
        ReportForm f;
        // Doctored reports are well formed and decode without a fault; only CheckReportForm finds
        // the contradiction between their fields.
        ASSERT_EQ(DecodeReportForm(b, kKey, f), FormFault::None) << c.what;
        EXPECT_EQ(CheckReportForm(f, 28), c.fault) << c.what;
    }
}

TEST(ServerForm, ZeroScoreAndExtremesPass)
{
    // The largest 32-bit score makes the size sum wrap to 2147483391, while 0 and 1 leave it below
    // 2^32.
    for (int32_t score : {0, 1, 2147483647}) {
        ReportForm f;
        ASSERT_EQ(DecodeReportForm(body(report(score)), kKey, f), FormFault::None) << score;
        EXPECT_EQ(CheckReportForm(f, 28), FormFault::None) << score;
    }
}
