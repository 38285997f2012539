// The registration record and the score submission: the scrambled form post to the score server
// and the reading of its status reply.
#pragma once
#include <array>
#include <atomic>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "game/Recording.h"
#include "net/OnlineServices.h"
#include "net/ScoreForm.h"

class CheckedCounter;
class SystemInfo;
class WebAccess;

struct ScoreReport {
    static constexpr size_t kMaxLoginName = 128;
    static constexpr size_t kMaxPassword = 16;
    static constexpr size_t kMaxMessage = 255;

    std::string loginName;  // member name, an e-mail address
    std::string password;   // this run's memory only; never stored
    int32_t score = 0;      // set just before a submission, 0 again right after it
    int32_t bestGamePlayTime = 0;
    int32_t totalPlayTime = 0;
    uint8_t tampered = 0;
    int32_t status = 0;     // the reply's first number, or a failure number
    std::string message;    // the reply or a failure text; stored, never shown
    int32_t versionCode = 0;
    int32_t gameId = 0;
    int32_t reservedNumber = 0;
    uint32_t counterWord = 0;   // storage of the shell's bestOffered counter
    uint32_t counterCheck = 0;
    std::string reservedText1, reservedText2, reservedText3;
    // The game that made the offered score, as recorded; sent as its proof after a registration.
    std::optional<replay::Recording> recording;
};

constexpr int32_t kGameId = 28;
// The reply after the competition's closing date: the score was kept but takes no part. Programs
// that do not know it keep waiting for a reply they understand.
constexpr int32_t kClosedStatus = 5;


// Start-up: the computer identity, a cleared record with bestOffered bound to its counter words,
// game 28, version code 1, and the member name from the "lastLogin" setting.
void prepareScoreReport(ScoreReport& report, const OnlineServices& online, CheckedCounter& bestOffered);

// What the report says about the machine.
struct MachineFacts {
    int32_t speed = 0;
    std::string description;
    uint32_t checksum = 0;
    uint32_t fileSize = 0;
};

// The form body, byte for byte, for a report whose score is already the one to send.
std::string BuildReportForm(const ScoreReport& report, const MachineFacts& machine, const std::string& computerIdText,
                            const std::array<uint8_t, 8>& key);

// Clock reads in just under two seconds of the calendar clock, after waiting for a second
// boundary; 0 without a clock. Takes three to four seconds on a real clock. The count stops at
// `limit` (at most the largest signed 32-bit value); a set `cancel` ends the measurement with 0.
int32_t MeasureSpeed(SystemInfo* system, const std::atomic<bool>* cancel = nullptr, uint32_t limit = INT32_MAX);

// "CPU <type> Ver <major>.<minor> Build <build>".
std::string DescribeSystem(uint32_t versionWord, uint32_t processorType);
std::string DescribeSystem(SystemInfo* system);

// CRC-32 (register starts at all ones, result inverted) of a file; 0 and size 0 when it cannot be
// opened or its path is longer than 1023 characters.
uint32_t ChecksumFile(const std::string& path, uint32_t& size);
uint32_t ChecksumOwnFile(SystemInfo* system, uint32_t& size);

// Removes blanks, tabs, CRs and LFs from both ends.
void TrimReply(std::string& text);
// The decimal number at the start (leading white space and a sign allowed); 0 without digits.
// Saturates at the 32-bit limits.
int32_t LeadingNumber(std::string_view text);
// Whether the (trimmed) reply's first line starts with a status: an optional '-' and a digit.
bool StartsWithStatusLine(std::string_view text);
// Step of reading a reply body: status, version code and message into the record. A reply without
// a status line is the failure InvalidResponse (the version code is left as it was).
void ApplyReply(ScoreReport& report, std::string text);

// The report's exchange is given up after this long (the seconds of measuring come before it).
constexpr long kReportExchangeMs = 6000;

// Posts the report, sent with the computer identity `computerIdText`, on the open connection and
// reads the reply. True when status is 0 after it. A set `cancel` ends the speed measurement and
// the exchange early (the attempt then fails).
bool PostScoreReport(ScoreReport& report, WebAccess& web, const OnlineServices& online,
                     const std::string& computerIdText, const std::atomic<bool>* cancel = nullptr);
// 0 when the server answered status 0; -1 when no connection could be made; -2 otherwise.
// Touches only the report, the identity store and the HTTP client, so it may run on a worker
// thread while nothing else uses them.
int SubmitScore(ScoreReport& report, const OnlineServices& online, const std::atomic<bool>* cancel = nullptr);
