// The score report form, shared by the program and the score server: its fields, the scramble,
// the body the program posts, and the server's decoding and checks of that body.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

using ScrambleKey = std::array<uint8_t, 8>;

// The values of one report, in form order, as plain values (texts are Latin-1 bytes).
struct ReportForm {
    std::string loginName;         // f1
    int32_t gameId = 0;            // f2, the only value sent unscrambled
    std::string password;          // f3
    int32_t score = 0;             // f4, negative when the program saw its counters tampered with
    int32_t bestGamePlayTime = 0;  // f5, ms
    int32_t totalPlayTime = 0;     // f5b, ms
    int32_t speed = 0;             // f6
    std::string system;            // f7
    uint32_t checksum = 0;         // f8
    uint32_t fileSize = 0;         // f9
    std::string scoreAndName;      // fa: score in decimal followed by the login name
    int32_t sizePlusScore = 0;     // fb: file size + score, 32-bit wrap-around
    std::string computerId;        // fc
    int32_t reservedNumber = 0;    // fd
    uint32_t counterWord = 0;      // fe, sent as a signed number
    uint32_t counterCheck = 0;     // ff, sent as a signed number
    std::string reservedText1, reservedText2, reservedText3;  // fg, fh, fi
};

// Fills fa and fb from the other fields, as the program sends them.
void CompleteReportForm(ReportForm& form);

// Two upper-case hex digits per byte of `text`, each byte XOR key[i mod 8].
std::string ScrambleHex(std::string_view text, const ScrambleKey& key);
// The inverse; false for an odd length or a character that is not a hex digit.
bool UnscrambleHex(std::string_view hex, const ScrambleKey& key, std::string& text);

// The body, byte for byte: "f1=...&f2=...&...&fi=".
std::string EncodeReportForm(const ReportForm& form, const ScrambleKey& key);

enum class FormFault {
    None,
    Malformed,      // not the form: unknown, missing or repeated keys, bad hex, bad numbers, sizes
    WrongGame,      // another game's number
    Tampered,       // counter words that fail their check or disagree with the score, a negative
                    // score, or a score-and-name field that does not match score and name
    SizeMismatch,   // the size-plus-score field does not match
};

// What a fault is called in the server's log.
const char* FormFaultName(FormFault fault);

// Most bytes a decoded text may have; longer texts are malformed (the program sends at most 64
// for the name and 16 for the password).
constexpr size_t kMaxFormText = 256;

// Decodes a body into `form`. Malformed when it is not exactly the form's keys, each once, with
// canonical decimal numbers and a well-formed computer identity; decoding checks nothing else.
FormFault DecodeReportForm(std::string_view body, const ScrambleKey& key, ReportForm& form);
// The checks a decoded report must pass before its score may count.
FormFault CheckReportForm(const ReportForm& form, int32_t expectedGameId);
