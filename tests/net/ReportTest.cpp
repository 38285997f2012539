// The score report: scrambling, the form body byte for byte, the request, and the reply table.
#include "platform/Settings.h"
#include "NetFixture.h"
#include "net/WebAccess.h"
#include "platform/null/FakeHttpClient.h"

namespace {
// Fixed values for a report whose body can be compared byte for byte. They are set directly,
// without a bound counter, so the two counter words need not belong to the score.
ScoreReport fixedReport()
{
    ScoreReport r;
    r.loginName = "ann@x.example";
    r.password = "pw";
    r.score = 1200;
    r.bestGamePlayTime = 61000;
    r.totalPlayTime = 123456;
    r.gameId = 28;
    // As a signed 32-bit number this is -2147483647, the text that field fe carries.
    r.counterWord = 0x80000001u;  // sent as a signed number
    r.counterCheck = 12345;
    return r;
}

// The machine's part of the form is passed in and not measured, so the expected body is the same
// on every computer.
MachineFacts fixedMachine()
{
    MachineFacts m;
    m.speed = 4242;
    m.description = "CPU INTEL PENTIUM Ver 6.1 Build 0";
    // It goes out as 3421780262; as a signed number it would be negative.
    m.checksum = 0xCBF43926u;  // above 2^31: sent unsigned
    m.fileSize = 1000;
    return m;
}

const char* kId = "12345678-1234-5678-0123-456789ABCDEF";
}  // namespace

TEST(ScrambleHex, TwoDigitsPerByteWithTheKeyRepeatingEveryEightBytes)
{
    EXPECT_EQ(ScrambleHex("", kTestKey), "");
    // A zero byte gives the key byte itself. The string needs an explicit length, since a literal
    // would end at the zero.
    EXPECT_EQ(ScrambleHex(std::string(1, '\0'), kTestKey), "5B");
    // Nine equal bytes: the ninth is combined with key byte 0 again.
    const std::string s = ScrambleHex("AAAAAAAAA", kTestKey);
    ASSERT_EQ(s.size(), 18u);
    // 'A' is 0x41, so the first byte is 0x41 ^ 0x5B = 0x1A. The last pair is written apart because
    // it repeats that first one.
    EXPECT_EQ(s, "1A7BDD5C3F6E0921" "1A");
    // Bytes above 0x7F and upper-case digits.
    EXPECT_EQ(ScrambleHex("\xFF\xE4", kTestKey), "A4DE");
}

TEST(ReportForm, FixedReportByteForByte)
{
    // The order of the keys is part of the format, with f5b between f5 and f6, and f2 is the one
    // value sent plain. Two values are made from others: fa is the score followed by the login
    // name, and fb is the file size plus the score, 1000 + 1200 = 2200, scrambled to 6908AC2D.
    const std::string expected =
        "f1=3A54F25D06012D183A57EC711B&f2=28&f3=2B4D&f4=6A08AC2D&f5=6D0BAC2D4E&f5b=6A08AF294B19&f6="
        "6F08A82F&f7=186AC93D37611C25171ACC58307B0135161ACA780C0F7E4E6A1ADE6817432C406B&f8=680EAE2C"
        "491778526D08&f9=6A0AAC2D&fa=6A08AC2D1F4126202314F9651F42380C3E&fb=6908AC2D&fc=6A08AF294B19"
        "7F58760BAE2E4A027D566C02B12D4F1D7B4D6F0FAA2A46160922187ED95B&fd=6B&fe=7608AD29491B70536D0E"
        "AB&ff=6A08AF294B&fg=&fh=&fi=";
    EXPECT_EQ(BuildReportForm(fixedReport(), fixedMachine(), kId, kTestKey), expected);
}

TEST(ReportForm, EmptyTextsLeaveTheirKeysBackToBack)
{
    ScoreReport r = fixedReport();
    r.loginName.clear();
    r.password.clear();
    MachineFacts m = fixedMachine();
    m.description.clear();
    const std::string body = BuildReportForm(r, m, "", kTestKey);
    // The last character is the first hex digit of the score: '1' is 0x31, and 0x31 ^ 0x5B = 0x6A.
    EXPECT_EQ(body.substr(0, 18), "f1=&f2=28&f3=&f4=6");
    EXPECT_NE(body.find("&f7=&f8="), std::string::npos);
    // The computer id was passed as an empty text, and its key is still sent.
    EXPECT_NE(body.find("&fc=&fd="), std::string::npos);
    const std::string tail = "&fg=&fh=&fi=";
    EXPECT_EQ(body.substr(body.size() - tail.size()), tail);
}

TEST_F(NetFixture, PostIsAFormToR0005WithTheContentTypeHeader)
{
    http.replies = {FakeHttpClient::ok("0")};
    ScoreReport& r = record;
    r.loginName = "ann@x.example";
    r.password = "pw";
    r.score = 1200;
    // This call also fills in the computer id and the machine's facts, which the checks below read
    // from the form.
    ASSERT_EQ(SubmitScore(r, online), 0);

    ASSERT_EQ(http.requests.size(), 1u);
    const HttpClient::Request& q = http.requests[0];
    EXPECT_EQ(q.method, "POST");
    EXPECT_EQ(q.host, "scores.test:8080");
    EXPECT_EQ(q.path, "/r0005.asp");
    ASSERT_EQ(q.headers.size(), 1u);
    EXPECT_EQ(q.headers[0], "Content-Type: application/x-www-form-urlencoded");
    // The name, colon and space take 14 characters and the type 33, so the header carries no line
    // break of its own.
    EXPECT_EQ(q.headers[0].size(), 47u);
    EXPECT_EQ(q.maxReplyBytes, 16383u);

    // Reading a missing key through [] gives an empty text, so a field that was not sent fails its
    // comparison.
    auto form = decodeForm(q.body, kTestKey);
    EXPECT_EQ(form["f1"], "ann@x.example");
    EXPECT_EQ(form["f2"], "28");
    EXPECT_EQ(form["f3"], "pw");
    EXPECT_EQ(form["f4"], "1200");
    EXPECT_EQ(form["f7"], "CPU INTEL PENTIUM Ver 6.1 Build 0");
    EXPECT_EQ(form["f8"], "0");  // the fake system names no executable
    EXPECT_EQ(form["f9"], "0");
    EXPECT_EQ(form["fa"], "1200ann@x.example");
    // The file size is 0 here, so the sum is the score alone.
    EXPECT_EQ(form["fb"], "1200");
    EXPECT_EQ(form["fc"], FormatComputerId(thisComputer));
    // SetUp creates no identity, so an id other than zero shows that submitting made one.
    EXPECT_NE(form["fc"], "00000000-0000-0000-0000-000000000000");
    // The best-score counter's two words exactly as stored.
    EXPECT_EQ(form["fe"], std::to_string(static_cast<int32_t>(r.counterWord)));
    EXPECT_EQ(form["ff"], std::to_string(static_cast<int32_t>(r.counterCheck)));
    // The record's word is the counter's own storage. It still stands for the 0 from SetUp, as
    // r.score was set directly and does not pass through the counter.
    EXPECT_EQ(r.counterWord, bestOffered.valueWord());
}

TEST_F(NetFixture, TamperedReportSendsTheNegatedScore)
{
    // A real file of 1000 bytes gives the report a file size, so the sum in fb differs from the
    // score.
    const std::string exe = ::testing::TempDir() + "net-exe-1000";
    {
        std::FILE* f = std::fopen(exe.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        const std::string bytes(1000, 'x');
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        // The file must be closed before the report reads its size, or the bytes could still be in
        // the buffer.
        std::fclose(f);
    }
    system.exePath = exe;
    http.replies = {FakeHttpClient::ok("0")};
    ScoreReport& r = record;
    r.loginName = "ann@x.example";
    r.password = "pw";
    r.score = 1200;
    r.tampered = 1;
    SubmitScore(r, online);

    auto form = decodeForm(http.requests.at(0).body, kTestKey);
    EXPECT_EQ(form["f4"], "-1200");
    // The score is negated before the other fields are made from it, so fa and fb carry the
    // negative number too.
    EXPECT_EQ(form["fa"], "-1200ann@x.example");
    EXPECT_EQ(form["f9"], "1000");
    // 1000 + (-1200) = -200.
    EXPECT_EQ(form["fb"], "-200");  // file size + negated score
    std::remove(exe.c_str());
}

// Reply bodies and what they leave in the record.
struct ReplyCase {
    // GoogleTest appends this to the test's name, so it must be unique in the table and made of
    // letters, digits and underscores.
    const char* name;
    HttpClient::Response reply;
    int32_t status;
    int32_t versionCode;
    // SubmitScore returns 0 for status 0 alone and -2 for other outcomes with a client. The -1 for
    // no client has its own test.
    int submitResult;
};

// NetFixture is already a Test, so the parameter comes from WithParamInterface; TestWithParam
// would bring in a second Test base.
class ReplyTable : public NetFixture, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(ReplyTable, StatusAndVersionCode)
{
    const ReplyCase& c = GetParam();
    http.replies = {c.reply};
    ScoreReport& r = record;
    r.loginName = "a";
    r.password = "b";
    // Starting from 1 tells two outcomes apart: a reply that is parsed but has no version line
    // leaves 0, and one that is not parsed leaves the 1.
    r.versionCode = 1;
    EXPECT_EQ(SubmitScore(r, online), c.submitResult);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.versionCode, c.versionCode);
}

// A status line starts with a number after optional blanks, and the version is looked for on the
// next line: "2\r\n5\r\n" gives status 2 and version 5. Text after the number is skipped. A plus
// sign is accepted for the version but not for the status. A reply without a status line gets
// 12152, so a stray 0 further down can't pass for a registration.
INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyTable,
    ::testing::Values(
        ReplyCase{"Zero", FakeHttpClient::ok("0"), 0, 0, 0},
        ReplyCase{"StatusThenVersion", FakeHttpClient::ok("2\r\n5\r\n"), 2, 5, -2},
        ReplyCase{"LeadingBlanks", FakeHttpClient::ok("  3"), 3, 0, -2},
        ReplyCase{"OneIsRegisteredToo", FakeHttpClient::ok("1\n"), 1, 0, -2},
        ReplyCase{"Negative", FakeHttpClient::ok("-4\n2"), -4, 2, -2},
        ReplyCase{"SignedVersion", FakeHttpClient::ok("0\n  +7 rest"), 0, 7, 0},
        ReplyCase{"StatusWithText", FakeHttpClient::ok("0 registered\r\n1"), 0, 1, 0},
        // Without a status line nothing is registered, whatever follows.
        ReplyCase{"Empty", FakeHttpClient::ok(""), 12152, 1, -2},
        ReplyCase{"OnlyBlanks", FakeHttpClient::ok(" \r\n\t"), 12152, 1, -2},
        ReplyCase{"TextWithoutDigits", FakeHttpClient::ok("thanks"), 12152, 1, -2},
        ReplyCase{"PageOfAProxy", FakeHttpClient::ok("<html>0 errors</html>\n0\n"), 12152, 1, -2},
        ReplyCase{"TextBeforeTheNumber", FakeHttpClient::ok("status 0"), 12152, 1, -2},
        ReplyCase{"PlusSign", FakeHttpClient::ok("+0"), 12152, 1, -2},
        ReplyCase{"MinusAlone", FakeHttpClient::ok("-\n0"), 12152, 1, -2},
        ReplyCase{"NumberOnTheSecondLineOnly", FakeHttpClient::ok("ok\n0"), 12152, 1, -2},
        ReplyCase{"HugeNumberSaturates", FakeHttpClient::ok("99999999999"), 2147483647, 0, -2},
        // An error page is never parsed: its HTTP status is the status (version code untouched).
        ReplyCase{"ServerError", HttpClient::Response{0, {}, 500, "0 Internal error"}, 500, 1, -2},
        ReplyCase{"NotFound", HttpClient::Response{0, {}, 404, ""}, 404, 1, -2},
        // Failures on the way keep their failure number.
        ReplyCase{"Refused", HttpClient::Response{HttpError::CannotConnect, "refused", 0, {}}, 12029, 1, -2},
        ReplyCase{"Timeout", HttpClient::Response{HttpError::Timeout, "timed out", 0, {}}, 12002, 1, -2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NetFixture, ReplyTextIsKeptTrimmedAndCut)
{
    // Blanks are trimmed before the text is cut: the 255 characters are "0\r\n" and 252 of the x.
    // Cutting first would count the leading blanks.
    http.replies = {FakeHttpClient::ok("\r\n 0\r\n" + std::string(300, 'x') + "\r\n")};
    SubmitScore(record, online);
    EXPECT_EQ(record.message.size(), 255u);
    EXPECT_EQ(record.message.substr(0, 3), "0\r\n");
}

TEST_F(NetFixture, FailureMessageIsCutTo127Characters)
{
    // A failure's own text becomes the message, with a shorter limit than the 255 of a reply.
    http.replies = {HttpClient::Response{HttpError::NameNotResolved, std::string(300, 'e'), 0, {}}};
    EXPECT_EQ(SubmitScore(record, online), -2);
    EXPECT_EQ(record.status, 12007);
    EXPECT_EQ(record.message, std::string(127, 'e'));
}

TEST_F(NetFixture, NoHttpClientMeansStatusMinusOneAndTheLibraryMessage)
{
    online.http = nullptr;
    // The second attempt shows that a failed one leaves nothing behind that changes the result.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(SubmitScore(record, online), -1);
        EXPECT_EQ(record.status, -1);
        // This text is fixed and does not come from the string table, which is English here.
        EXPECT_EQ(record.message, "Kunde inte hitta WinInet.dll");
    }
}

TEST(TrimReply, BlanksTabsCrLfFromBothEnds)
{
    // The text is changed in place. Line breaks and blanks between the first and last visible
    // characters stay, because the reply's lines are told apart by them.
    std::string t = " \t\r\n2\r\n5 x\t\r\n ";
    TrimReply(t);
    EXPECT_EQ(t, "2\r\n5 x");
    std::string empty = " \r\n";
    TrimReply(empty);
    EXPECT_EQ(empty, "");
}

TEST_F(NetFixture, StartUpBindsTheCounterAndTakesTheLastLogin)
{
    settings.write(Settings::kLastLogin.name, KeyValueStore::Value{KeyValueStore::Type::String, "bob@y.example"});
    // Leftovers from an earlier run, which preparing must clear. SetUp has already prepared this
    // record once, so this is also a second call.
    record.status = 7;
    record.password = "secret";
    prepareScoreReport(record, online, bestOffered);
    // A reference, so the counter words that Set changes below are seen through it.
    const ScoreReport& r = record;
    EXPECT_EQ(r.loginName, "bob@y.example");
    EXPECT_EQ(r.password, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.gameId, 28);
    EXPECT_EQ(r.versionCode, 1);
    bestOffered.Set(1200);
    // No call comes between Set and this check: the words are in the record as soon as the counter
    // is set, and the check word matches the value word.
    EXPECT_EQ(CheckedCounter::Decode(r.counterWord), 1200);
    EXPECT_EQ(r.counterCheck, CheckedCounter::CheckOf(r.counterWord));
    EXPECT_EQ(global::tamperFlag, 0);
    // Preparing again over a bound counter raises no integrity alarm.
    prepareScoreReport(record, online, bestOffered);
    // Binding again keeps the value that the counter held.
    EXPECT_EQ(bestOffered.Get(), 1200);
    EXPECT_EQ(global::tamperFlag, 0);
}
