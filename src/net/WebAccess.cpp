// Web access over the platform's HTTP client and browser launcher.
#include "net/WebAccess.h"

#include <cctype>

#include "net/ScoreReport.h"
#include "platform/DialogHost.h"
#include "platform/UrlLauncher.h"

namespace {
const char kHex[] = "0123456789ABCDEF";

// The cast matters because std::isxdigit is undefined for negative values, which a plain char
// holding a Latin-1 byte can have.
bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// By byte value, never by the locale: under a Latin-1 locale std::isalnum counts bytes such as
// 0xFC and 0xDF as letters, which would leave them unescaped.
bool isAsciiAlnum(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// '%' is missing from the kept set on purpose: CanonicalizeUrl copies valid escapes itself, so a
// '%' that arrives here is a lone one and must be escaped.
bool keptAsIs(unsigned char c)
{
    if (isAsciiAlnum(c)) return true;
    static const std::string_view kept = "-._~:/?#[]@!$&'()*+,;=";
    return c < 0x80 && kept.find(static_cast<char>(c)) != std::string_view::npos;
}

// The high four bits give the first digit: 0xFC becomes "%FC".
void appendEscaped(std::string& out, unsigned char c)
{
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 0x0F];
}
}  // namespace

// No traffic happens here: success only sets the flag that Exchange and Reach require, so this
// call comes first. The configuration is checked before the client, so switched-off online
// functions are reported even when the client is missing too.
bool WebAccess::BindAndConnect(ScoreReport& record)
{
    if (!online_.config.online()) {
        record.status = HttpError::CannotConnect;
        record.message = online_.config.offReason.substr(0, 127);
        return false;
    }
    if (!online_.http) {
        record.status = -1;
        record.message = kNoLibraryMessage;
        return false;
    }
    connected_ = true;
    return true;
}

void WebAccess::ReportLastError(ScoreReport& record)
{
    record.status = lastError_;
    record.message = lastErrorText_.substr(0, 127);
}

// The request is taken by value and its host overwritten, so a host set by the caller has no
// effect. A failure is only remembered here; ReportLastError copies it into a record. Success does
// not clear an earlier failure.
bool WebAccess::Exchange(HttpClient::Request request, HttpClient::Response& response)
{
    if (!connected_ || !online_.http) {
        lastError_ = HttpError::CannotConnect;
        lastErrorText_ = "not connected";
        return false;
    }
    request.host = online_.config.scoreHost;
    response = online_.http->send(request);
    if (response.error != HttpError::None) {
        lastError_ = response.error;
        lastErrorText_ = response.errorText;
        return false;
    }
    return true;
}

bool WebAccess::Reach(ScoreReport& record)
{
    if (!connected_ || !online_.http) return false;
    const HttpClient::Response response = online_.http->reach(online_.config.scoreHost, kReachMs);
    if (response.error == HttpError::None) return true;
    lastError_ = response.error;
    lastErrorText_ = response.errorText;
    // Unlike Exchange, the failure is copied into the record at once.
    ReportLastError(record);
    return false;
}

void WebAccess::OpenInBrowser(const std::string& url)
{
    // Each launcher is tried only after the one before it returned false; without a launcher the
    // message box comes straight away.
    if (UrlLauncher* browser = online_.browser) {
        if (browser->openDocument(url)) return;
        // This platform's counterparts of the two classic fallback browsers.
        if (browser->runProgram("x-www-browser", url)) return;
        if (browser->runProgram("firefox", url)) return;
    }
    if (online_.dialogs)
        online_.dialogs->messageBox("Unable to open web browser window", "error", DialogHost::Buttons::Ok);
}

bool OnlineOrReport(const OnlineServices& online)
{
    if (online.config.online()) return true;
    if (online.dialogs)
        online.dialogs->messageBox("The online functions are off: " + online.config.offReason + ".", "error",
                                   DialogHost::Buttons::Ok);
    return false;
}

bool CanonicalizeUrl(std::string_view url, std::string& out, std::size_t capacity)
{
    std::string result;
    result.reserve(url.size());
    for (size_t i = 0; i < url.size(); ++i) {
        const auto c = static_cast<unsigned char>(url[i]);
        // An escape needs two hex digits after the '%', so "a b%20%" becomes "a%20b%20%25".
        // Applying the function to its own result changes nothing.
        if (c == '%' && i + 2 < url.size() && isHex(url[i + 1]) && isHex(url[i + 2])) {
            result += url.substr(i, 3);
            // The loop's own increment passes the third character.
            i += 2;
        } else if (keptAsIs(c)) {
            result += static_cast<char>(c);
        } else {
            appendEscaped(result, c);
        }
        // A result of exactly `capacity` characters is still accepted.
        if (result.size() > capacity) return false;
    }
    out = std::move(result);
    return true;
}

// Existing escapes are not recognised: "%20" becomes "%2520", and a blank becomes "%20", not '+'.
std::string FormValue(std::string_view value)
{
    std::string out;
    for (char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        if (isAsciiAlnum(c) || c == '-' || c == '.' || c == '_' || c == '~')
            out += ch;
        else
            appendEscaped(out, c);
    }
    return out;
}

// Call this on the single value before CanonicalizeUrl sees the whole URL; on a whole URL it would
// escape the separators too. "50% & up" becomes "50%25 %26 up", and CanonicalizeUrl then keeps
// both escapes and turns the blanks into "%20".
std::string ProtectQueryValue(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '%' || c == '&' || c == '#' || c == '+')
            appendEscaped(out, c);
        else
            out += ch;
    }
    return out;
}
