// Score submission: the record, the machine facts, the scrambled form and the reply.
#include "net/ScoreReport.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "engine/CheckedCounter.h"
#include "net/ComputerId.h"
#include "net/WebAccess.h"
#include "platform/SettingsStore.h"
#include "platform/SystemInfo.h"

namespace {
// Carries a score from the report record to the server and the reply back into the record.
// prepareScoreReport sets the record up and binds the score counter to it; later SubmitScore
// connects, and PostScoreReport gathers the machine facts, builds the form and posts it.
// ApplyReply then writes status, version code and message into the same record, where the dialog
// reads them. The checksum table here is computed at compile time and used by ChecksumFile.
constexpr std::array<uint32_t, 256> makeCrcTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = makeCrcTable();

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
}  // namespace


void prepareScoreReport(ScoreReport& report, const OnlineServices& online, CheckedCounter& bestOffered)
{
    online.computerIdText();  // made or read now, so that the identity store exists from start-up
    // The counter words are overwritten by BindStorage right after; keeping them through the
    // clearing spares a counter that is already bound here a false integrity alarm.
    const uint32_t word = report.counterWord, check = report.counterCheck;
    report = ScoreReport{};
    report.counterWord = word;
    report.counterCheck = check;
    // The counter is given the addresses of these two fields, so the record is cleared in place
    // and must stay where it is while the counter uses it.
    bestOffered.BindStorage(&report.counterWord, &report.counterCheck);
    report.gameId = kGameId;
    // The dialog opens the version page only for codes above 1, so this starting value asks for
    // nothing.
    report.versionCode = 1;
    SettingsStore settings(online.settings);
    if (settings.Open()) {
        if (auto last = settings.ReadString(Settings::kLastLogin.name)) report.loginName = last->substr(0, ScoreReport::kMaxLoginName);
    }
}

std::string BuildReportForm(const ScoreReport& r, const MachineFacts& m, const std::string& computerIdText,
                            const std::array<uint8_t, 8>& key)
{
    ReportForm form;
    form.loginName = r.loginName;
    form.gameId = r.gameId;
    form.password = r.password;
    form.score = r.score;
    form.bestGamePlayTime = r.bestGamePlayTime;
    form.totalPlayTime = r.totalPlayTime;
    form.speed = m.speed;
    form.system = m.description;
    form.checksum = m.checksum;
    form.fileSize = m.fileSize;
    form.computerId = computerIdText;
    form.reservedNumber = r.reservedNumber;
    form.counterWord = r.counterWord;
    form.counterCheck = r.counterCheck;
    form.reservedText1 = r.reservedText1;
    form.reservedText2 = r.reservedText2;
    form.reservedText3 = r.reservedText3;
    // Has to follow the assignments above: it derives its two fields from score, login name and
    // file size.
    CompleteReportForm(form);
    return EncodeReportForm(form, key);
}

// Counts how many clock readings fit into about two calendar seconds. It keeps the calling thread
// busy for up to about four seconds, which is why the dialog runs it on a worker. 0 stands for no
// system, a cancelled run or a clock that jumped ahead.
int32_t MeasureSpeed(SystemInfo* system, const std::atomic<bool>* cancel, uint32_t limit)
{
    if (!system) return 0;
    if (const auto figure = system->speedFigure()) return std::clamp<int32_t>(*figure, 0, int32_t(std::min<uint32_t>(limit, INT32_MAX)));
    auto cancelled = [cancel] { return cancel && cancel->load(std::memory_order_relaxed); };
    // A clock stepped backwards moves the reference with it instead of stretching the wait.
    int64_t t0 = system->calendarSeconds();
    // Waits for the clock to pass t0 + 1, so that counting begins just after a second has changed.
    // From 100 the wait ends at 102; if the clock falls back to 50, it ends at 52.
    for (int64_t t = system->calendarSeconds(); t <= t0 + 1; t = system->calendarSeconds()) {
        if (t < t0) t0 = t;
        if (cancelled()) return 0;
    }
    const int64_t t1 = system->calendarSeconds();
    int64_t t = system->calendarSeconds();
    if (t > t1 + 1) return 0;
    // The count saturates instead of turning negative on a fast machine (the form sends it signed).
    limit = std::min<uint32_t>(limit, INT32_MAX);
    uint32_t count = 0;
    do {
        // Tested before the increment, so the count never passes the limit, and a limit of 0 gives
        // 0.
        if (count == limit) break;
        ++count;
        // The flag is looked at once in 65536 rounds, to keep its cost out of the figure.
        if ((count & 0xFFFF) == 0 && cancelled()) return 0;
        t = system->calendarSeconds();
    } while (t <= t1 + 1 && t >= t1);
    return static_cast<int32_t>(count);
}

// The low byte is the major version and the next byte the minor: 0x0A280105 gives "Ver 5.1 Build
// 2600".
std::string DescribeSystem(uint32_t versionWord, uint32_t processorType)
{
    const unsigned major = versionWord & 0xFF;
    const unsigned minor = (versionWord >> 8) & 0xFF;
    unsigned build = 0;
    // With the top bit set, the upper half holds a build number only for major versions below 4,
    // and then without that bit; from 4 on the build stays 0.
    if (!(versionWord & 0x80000000u))
        build = versionWord >> 16;
    else if (major < 4)
        build = (versionWord >> 16) & 0x7FFF;
    const char* format;
    switch (processorType) {
    case 386: format = "CPU INTEL 386 Ver %u.%u Build %u"; break;
    case 486: format = "CPU INTEL 486 Ver %u.%u Build %u"; break;
    case 586: format = "CPU INTEL PENTIUM Ver %u.%u Build %u"; break;
    case 4000: format = "CPU MIPS R4000 Ver %u.%u Build %u"; break;
    case 21064: format = "CPU ALPHA 21064 Ver %u.%u Build %u"; break;
    default: format = "CPU UNKNOWN Ver %u.%u Build %u"; break;
    }
    char text[96];
    std::snprintf(text, sizeof text, format, major, minor, build);
    return text;
}

std::string DescribeSystem(SystemInfo* system)
{
    if (!system) return DescribeSystem(0, 0);
    if (auto text = system->description()) return *text;
    return DescribeSystem(system->versionWord(), system->processorType());
}

// Computes a CRC-32 over the file in blocks of 64 KB and counts its bytes in size. A file that
// cannot be opened gives 0 and size 0, the same as an empty file.
uint32_t ChecksumFile(const std::string& path, uint32_t& size)
{
    size = 0;
    if (path.empty() || path.size() > 1023) return 0;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return 0;
    uint32_t crc = 0xFFFFFFFFu;
    unsigned char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        // The low byte of the running value, mixed with the next byte, picks the table entry that
        // replaces eight single-bit steps.
        for (size_t i = 0; i < n; ++i) crc = (crc >> 8) ^ kCrcTable[(crc ^ buffer[i]) & 0xFF];
        size += static_cast<uint32_t>(n);
    }
    std::fclose(file);
    return crc ^ 0xFFFFFFFFu;
}

uint32_t ChecksumOwnFile(SystemInfo* system, uint32_t& size)
{
    size = 0;
    if (!system) return 0;
    if (const auto sum = system->ownFileSum()) {
        size = sum->size;
        return sum->crc;
    }
    return ChecksumFile(system->executablePath(), size);
}

void TrimReply(std::string& text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    text = text.substr(begin, end - begin);
}

// Reads as far as the number goes: " -12abc" gives -12. Text without digits gives 0, the status of
// a registered score, so ApplyReply calls StartsWithStatusLine first.
int32_t LeadingNumber(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t n = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        n = n * 10 + (text[i] - '0');
        // Held at 2147483648, one above the largest int32_t, so that "-2147483648" still comes out
        // exactly; a positive value is cut to 2147483647 below. Long digit strings cannot overflow
        // n.
        if (n > static_cast<int64_t>(INT32_MAX) + 1) n = static_cast<int64_t>(INT32_MAX) + 1;
    }
    if (negative) n = -n;
    if (n > INT32_MAX) n = INT32_MAX;
    return static_cast<int32_t>(n);
}

bool StartsWithStatusLine(std::string_view text)
{
    const size_t digit = !text.empty() && text.front() == '-' ? 1 : 0;
    // A lone "-" is refused, as is a leading '+', which LeadingNumber would accept.
    return digit < text.size() && text[digit] >= '0' && text[digit] <= '9';
}

void ApplyReply(ScoreReport& report, std::string text)
{
    TrimReply(text);
    if (!StartsWithStatusLine(text)) {
        // A proxy's page, a captive portal or an empty answer says nothing about the score.
        report.status = HttpError::InvalidResponse;
        report.message = "no status line in the reply";
        return;
    }
    report.status = LeadingNumber(text);
    const size_t lineFeed = text.find('\n');
    // "0\r\n3" gives status 0 and version code 3; a reply of one line gives version code 0.
    report.versionCode = lineFeed == std::string::npos ? 0 : LeadingNumber(std::string_view(text).substr(lineFeed + 1));
    report.message = text.substr(0, ScoreReport::kMaxMessage);
}

bool PostScoreReport(ScoreReport& report, WebAccess& web, const OnlineServices& online,
                     const std::string& computerIdText, const std::atomic<bool>* cancel)
{
    // A tampered report goes out with its score negated, 1200 as -1200, which CheckReportForm
    // answers with Tampered. The unsigned subtraction keeps the smallest int32_t from overflowing.
    // The sign changes in the record itself; the dialog sets the score anew before each
    // submission.
    if (report.tampered) report.score = static_cast<int32_t>(0u - static_cast<uint32_t>(report.score));

    HttpClient::Request request;
    request.method = "POST";
    request.path = "/r0005.asp";
    request.headers.push_back("Content-Type: application/x-www-form-urlencoded");
    request.maxReplyBytes = 16383;
    request.cancel = cancel;
    // With the seconds of measuring before it, a silent server is given up within ten seconds.
    request.timeoutMs = kReportExchangeMs;

    // The machine facts in the order the form lists them.
    MachineFacts machine;
    machine.speed = MeasureSpeed(online.system, cancel);
    machine.description = DescribeSystem(online.system);
    machine.checksum = ChecksumOwnFile(online.system, machine.fileSize);
    request.body = BuildReportForm(report, machine, computerIdText, online.config.scrambleKey);

    HttpClient::Response response;
    if (!web.Exchange(request, response)) {
        web.ReportLastError(report);
        return report.status == 0;
    }
    if (response.httpStatus < 200 || response.httpStatus > 299) {
        // An error page is not a reply: its text must not be read as a status (an empty or
        // digit-free page would otherwise count as registered).
        report.status = response.httpStatus;
        report.message = "HTTP status " + std::to_string(response.httpStatus);
        return false;
    }
    ApplyReply(report, response.body);
    return report.status == 0;
}

// Returns -1 when no connection was made, -2 when the report did not end with status 0, and 0
// otherwise. Status 1 also gives -2 although the dialog treats it as registered, so callers that
// need the outcome read report.status.
int SubmitScore(ScoreReport& report, const OnlineServices& online, const std::atomic<bool>* cancel)
{
    const std::string computerIdText = online.computerIdText();
    WebAccess web(online);
    if (!web.BindAndConnect(report)) return -1;
    // A server that cannot be reached is said at once, not after seconds of measuring the machine.
    if (!web.Reach(report)) {
        web.CloseConnection();
        return -1;
    }
    const bool ok = PostScoreReport(report, web, online, computerIdText, cancel);
    web.CloseConnection();
    return ok ? 0 : -2;
}
