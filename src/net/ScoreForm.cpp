// The score report form: scramble, encoding, and the strict decoding the score server applies.
#include "net/ScoreForm.h"

#include <charconv>
#include <limits>

#include "engine/CounterWords.h"

namespace {
// Turns a score report into the form body that is posted, and back. The sender fills the derived
// fields with CompleteReportForm, then EncodeReportForm scrambles the values except f2 and joins
// them in this table's order. The receiver runs DecodeReportForm, which looks only at the shape,
// and then CheckReportForm, which compares the values with one another. Both sides need the same
// key. A key's position here is also the index under which DecodeReportForm holds its value, so a
// new key in the middle shifts the later indexes.
constexpr const char* kKeys[] = {"f1", "f2", "f3", "f4", "f5", "f5b", "f6", "f7", "f8", "f9",
                                 "fa", "fb", "fc", "fd", "fe", "ff", "fg", "fh", "fi"};
constexpr size_t kKeyCount = sizeof kKeys / sizeof kKeys[0];

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Canonical decimal as "%d" or "%u" writes it: no sign on unsigned values, no '+', no leading
// zeros, "-0" refused.
template <typename T>
bool parseCanonical(std::string_view text, T& value)
{
    // Eleven characters are the length of "-2147483648", the longest 32-bit number.
    if (text.empty() || text.size() > 11) return false;
    const size_t digits = text[0] == '-' ? 1 : 0;
    if (digits == text.size()) return false;
    // Refuses "007", "-0" and "-5" written as "-05", so that each number has just one accepted
    // text.
    if (text[digits] == '0' && (text.size() > digits + 1 || digits == 1)) return false;
    // from_chars refuses a '-' for an unsigned type and reports a number too large for T; the end
    // test refuses trailing characters, as in "12x".
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

// The computer identity's text form: 8-4-4-4-12 upper-case hex digits.
bool isComputerIdText(std::string_view t)
{
    if (t.size() != 36) return false;
    for (size_t i = 0; i < t.size(); ++i) {
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        // Lower-case digits are refused here, although UnscrambleHex accepts them.
        if (hyphen ? t[i] != '-' : !((t[i] >= '0' && t[i] <= '9') || (t[i] >= 'A' && t[i] <= 'F'))) return false;
    }
    return true;
}
}  // namespace

void CompleteReportForm(ReportForm& form)
{
    form.scoreAndName = std::to_string(form.score) + form.loginName;
    // The sum is made unsigned so that it wraps instead of overflowing: size 4294967295 and score
    // 2 give 1, size 100 and score -5 give 95. CheckReportForm repeats the same arithmetic.
    form.sizePlusScore = static_cast<int32_t>(form.fileSize + static_cast<uint32_t>(form.score));
}

std::string ScrambleHex(std::string_view text, const ScrambleKey& key)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 2);
    for (size_t i = 0; i < text.size(); ++i) {
        // The byte 0x41 with the key byte 0x0F becomes 0x4E, written "4E". The key starts again at
        // every eighth byte and afresh for each value.
        const uint8_t b = static_cast<uint8_t>(text[i]) ^ key[i % 8];
        out += hex[b >> 4];
        out += hex[b & 0x0F];
    }
    return out;
}

bool UnscrambleHex(std::string_view hex, const ScrambleKey& key, std::string& text)
{
    if (hex.size() % 2 != 0) return false;
    text.clear();
    text.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int hi = hexValue(hex[i]), lo = hexValue(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        // Two digits make one byte, so the key index follows i / 2: the digits at 18 and 19 are
        // byte 9 and use key[1]. After a bad digit, text holds the bytes decoded up to there.
        text += static_cast<char>(static_cast<uint8_t>(hi << 4 | lo) ^ key[(i / 2) % 8]);
    }
    return true;
}

std::string EncodeReportForm(const ReportForm& f, const ScrambleKey& key)
{
    // Scrambled values are pure hex, so a '&' or '=' in a name cannot break the body and no
    // further escaping is needed.
    auto s = [&key](std::string_view text) { return ScrambleHex(text, key); };
    auto d = [](int32_t v) { return std::to_string(v); };
    auto u = [](uint32_t v) { return std::to_string(v); };
    std::string body;
    body += "f1=" + s(f.loginName);
    body += "&f2=" + d(f.gameId);
    body += "&f3=" + s(f.password);
    body += "&f4=" + s(d(f.score));
    body += "&f5=" + s(d(f.bestGamePlayTime));
    body += "&f5b=" + s(d(f.totalPlayTime));
    body += "&f6=" + s(d(f.speed));
    body += "&f7=" + s(f.system);
    body += "&f8=" + s(u(f.checksum));
    body += "&f9=" + s(u(f.fileSize));
    body += "&fa=" + s(f.scoreAndName);
    body += "&fb=" + s(d(f.sizePlusScore));
    body += "&fc=" + s(f.computerId);
    body += "&fd=" + s(d(f.reservedNumber));
    // Sent signed, 4294967295 travels as "-1"; DecodeReportForm casts it back to the same word.
    body += "&fe=" + s(d(static_cast<int32_t>(f.counterWord)));
    body += "&ff=" + s(d(static_cast<int32_t>(f.counterCheck)));
    body += "&fg=" + s(f.reservedText1);
    body += "&fh=" + s(f.reservedText2);
    body += "&fi=" + s(f.reservedText3);
    return body;
}

const char* FormFaultName(FormFault fault)
{
    switch (fault) {
    case FormFault::None: return "ok";
    case FormFault::Malformed: return "malformed";
    case FormFault::WrongGame: return "wrong game";
    case FormFault::Tampered: return "tampered";
    case FormFault::SizeMismatch: return "size mismatch";
    }
    return "?";
}

FormFault DecodeReportForm(std::string_view body, const ScrambleKey& key, ReportForm& form)
{
    std::string_view raw[kKeyCount];
    bool seen[kKeyCount] = {};
    size_t p = 0;
    // The bound includes body.size() so that an empty body or a trailing '&' yields an empty pair,
    // which has no '=' and is malformed. After the last pair p is one past the size and the loop
    // ends.
    while (p <= body.size()) {
        size_t amp = body.find('&', p);
        if (amp == std::string_view::npos) amp = body.size();
        const std::string_view pair = body.substr(p, amp - p);
        const size_t eq = pair.find('=');
        if (eq == std::string_view::npos) return FormFault::Malformed;
        const std::string_view name = pair.substr(0, eq);
        size_t k = 0;
        while (k < kKeyCount && name != kKeys[k]) ++k;
        if (k == kKeyCount || seen[k]) return FormFault::Malformed;
        seen[k] = true;
        raw[k] = pair.substr(eq + 1);
        p = amp + 1;
    }
    for (bool s : seen)
        if (!s) return FormFault::Malformed;

    std::string text[kKeyCount];
    for (size_t k = 0; k < kKeyCount; ++k) {
        if (k == 1) continue;  // f2 travels in clear
        // The length is tested before unscrambling, so no more than 512 hex digits per value are
        // worked on.
        if (raw[k].size() > 2 * kMaxFormText || !UnscrambleHex(raw[k], key, text[k])) return FormFault::Malformed;
    }
    ReportForm f;
    int32_t counterWord = 0, counterCheck = 0;
    // Because f5b sits at index 5, f6 and the keys after it are one place further on than their
    // names suggest.
    const bool numbers = parseCanonical(raw[1], f.gameId) && parseCanonical(text[3], f.score) &&
                         parseCanonical(text[4], f.bestGamePlayTime) && parseCanonical(text[5], f.totalPlayTime) &&
                         parseCanonical(text[6], f.speed) && parseCanonical(text[8], f.checksum) &&
                         parseCanonical(text[9], f.fileSize) && parseCanonical(text[11], f.sizePlusScore) &&
                         parseCanonical(text[13], f.reservedNumber) && parseCanonical(text[14], counterWord) &&
                         parseCanonical(text[15], counterCheck);
    if (!numbers || !isComputerIdText(text[12])) return FormFault::Malformed;
    f.loginName = std::move(text[0]);
    f.password = std::move(text[2]);
    f.system = std::move(text[7]);
    f.scoreAndName = std::move(text[10]);
    f.computerId = std::move(text[12]);
    f.counterWord = static_cast<uint32_t>(counterWord);
    f.counterCheck = static_cast<uint32_t>(counterCheck);
    f.reservedText1 = std::move(text[16]);
    f.reservedText2 = std::move(text[17]);
    f.reservedText3 = std::move(text[18]);
    // The caller's form is written only here, so a malformed body leaves it unchanged.
    form = std::move(f);
    return FormFault::None;
}

// Expects a form from DecodeReportForm and returns the first fault found. The score is compared
// with its other copies: the counter word, the text before the name and the sum with the file
// size.
FormFault CheckReportForm(const ReportForm& f, int32_t expectedGameId)
{
    if (f.gameId != expectedGameId) return FormFault::WrongGame;
    if (f.score < 0) return FormFault::Tampered;
    if (counter_words::CheckOf(f.counterWord) != f.counterCheck) return FormFault::Tampered;
    // A score of 1200 passes only if the counter word decodes to 1200 as well.
    if (counter_words::Decode(f.counterWord) != f.score) return FormFault::Tampered;
    if (f.scoreAndName != std::to_string(f.score) + f.loginName) return FormFault::Tampered;
    if (f.sizePlusScore != static_cast<int32_t>(f.fileSize + static_cast<uint32_t>(f.score)))
        return FormFault::SizeMismatch;
    return FormFault::None;
}
