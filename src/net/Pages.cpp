// URLs of the publisher's pages and opening them.
#include "net/Pages.h"

#include "net/ComputerId.h"
#include "net/WebAccess.h"

namespace {
// Builds the addresses of the publisher's pages and opens them in the browser. The URL functions
// only join text: a host from the config, a path and query values. openPage takes such a URL
// through the online check, the language and the escaping, in that order. OpenMemberPage first
// trades the login for a short code, so that the address carries the code in place of the
// password.
constexpr long kSigninCodeMs = 5000;

// A host written with https:// keeps its scheme; a bare one is served over plain HTTP.
std::string http(const std::string& host, const std::string& pathAndQuery)
{
    return (splitHost(host).tls ? "" : "http://") + host + pathAndQuery;
}
}  // namespace

std::string publisherPageUrl(const Config& config, bool client)
{
    return http(config.redirectHost, std::string("/redirect.asp?gameid=28&button=") + (client ? "client" : "brewco"));
}

std::string newMemberPageUrl(const Config& config)
{
    return http(config.redirectHost, "/redirect.asp?gameid=28&button=new_user");
}

std::string passwordPageUrl(const Config& config, const std::string& loginName)
{
    return http(config.webHost, "/getpass.asp?mail=" + ProtectQueryValue(loginName));
}

std::string libraryPageUrl(const Config& config) { return http(config.webHost, "/dll/"); }

std::string versionPageUrl(const Config& config, int32_t versionCode)
{
    // The code from the second line of the server's reply travels under the name gameid. The
    // registration dialog asks for this page only for codes above 1.
    return http(config.webHost, "/version.asp?gameid=" + std::to_string(versionCode));
}

std::string sendGameUrl(const Config& config, const std::string& computerIdText, int32_t gameNumber,
                        const std::string& sender, const std::string& recipient)
{
    return http(config.webHost, "/sendgamefromgame.asp?computerid=" + computerIdText +
                                    "&gameid=" + std::to_string(gameNumber) + "&from=" + ProtectQueryValue(sender) +
                                    "&to=" + ProtectQueryValue(recipient));
}

std::string memberPageUrl(const Config& config, const std::string& computerIdText, int32_t gameNumber,
                          const std::string& signinCode)
{
    // The code goes in unprotected because RequestSigninCode lets through only letters, digits,
    // '-' and '_'. With an empty code the whole "&code=" part is left out.
    return http(config.webHost, "/user/default.asp?computerid=" + computerIdText +
                                    "&gameid=" + std::to_string(gameNumber) +
                                    (signinCode.empty() ? "" : "&code=" + signinCode) + "&showable=1");
}

std::optional<std::string> RequestSigninCode(const OnlineServices& online, const std::string& loginName,
                                             const std::string& password)
{
    // Nothing is reported here: OpenMemberPage goes on to openPage, which makes its own online
    // check.
    if (!online.http || !online.config.online()) return std::nullopt;
    HttpClient::Request request;
    request.method = "POST";
    request.host = online.config.scoreHost;
    request.path = "/user/signin-code";
    request.headers.push_back("Content-Type: application/x-www-form-urlencoded");
    request.body = "loginname=" + FormValue(loginName) + "&loginpassword=" + FormValue(password);
    request.maxReplyBytes = 256;
    // OpenMemberPage waits for this answer on its caller's thread, so a silent server holds the
    // dialog up for as long as this allows.
    request.timeoutMs = kSigninCodeMs;
    const HttpClient::Response response = online.http->send(request);
    if (response.error != HttpError::None || response.httpStatus != 200) return std::nullopt;
    std::string code = response.body;
    while (!code.empty() && (code.back() == '\n' || code.back() == '\r')) code.pop_back();
    // Only what the page's address can carry as it is.
    if (code.size() < 16 || code.size() > 128) return std::nullopt;
    // An error text served with status 200 is refused at its first space or angle bracket.
    for (char c : code)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_'))
            return std::nullopt;
    return code;
}

std::string inLanguage(const std::string& url, const std::string& code)
{
    if (code != "de" && code != "en") return url;
    // The library page has no query and gets "?lang=de"; the send-game page already has one and
    // gets "&lang=de".
    return url + (url.find('?') == std::string::npos ? "?" : "&") + "lang=" + code;
}

void openPage(const OnlineServices& online, const std::string& pageUrl)
{
    if (!OnlineOrReport(online)) return;
    // The page speaks the game's language.
    const std::string url = inLanguage(pageUrl, online.text("[lang_code]"));
    std::string escaped;
    // The escaping is our own and needs no network library; it can only fail for a URL too long
    // for its buffer, and then the browser gets the URL as built.
    if (!CanonicalizeUrl(url, escaped)) escaped = url;
    WebAccess(online).OpenInBrowser(escaped);
}

void SendGameToFriend(const OnlineServices& online, int32_t gameNumber, const std::string& sender,
                      const std::string& recipient)
{
    // The identity is an argument, so it is fetched before openPage checks whether the game is
    // online.
    openPage(online, sendGameUrl(online.config, online.computerIdText(), gameNumber, sender, recipient));
}

void OpenMemberPage(const OnlineServices& online, int32_t gameNumber, const std::string& loginName,
                    const std::string& password)
{
    // A missing code is no failure: the page opens all the same and asks for the login itself.
    const std::optional<std::string> code = RequestSigninCode(online, loginName, password);
    openPage(online, memberPageUrl(online.config, online.computerIdText(), gameNumber, code.value_or("")));
}
