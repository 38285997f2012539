// The program's only door to the network: the connection to the score server, failures as a
// status and a message in the caller's record, URL escaping, and opening the browser.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "net/OnlineServices.h"
#include "platform/HttpClient.h"

struct ScoreReport;

class WebAccess {
public:
    explicit WebAccess(const OnlineServices& online) : online_(online) {}

    // True when an HTTP client is there to talk to the score server; otherwise the record gets
    // status -1 and the missing-library message. With the online functions off the record gets
    // the cannot-connect failure and the reason.
    bool BindAndConnect(ScoreReport& record);
    void CloseConnection() { connected_ = false; }
    // The last failure's number and text (at most 127 characters) into the record.
    void ReportLastError(ScoreReport& record);
    // One request to the score server on the open connection. False when it failed on the way
    // (the failure is then the last error); an HTTP status of any value is a completed exchange.
    bool Exchange(HttpClient::Request request, HttpClient::Response& response);
    // Whether the score server takes a connection at all, answered within kReachMs; when not,
    // the failure goes into the record. A refused or unknown host is known at once.
    bool Reach(ScoreReport& record);
    static constexpr long kReachMs = 4000;
    bool connected() const { return connected_; }

    // Three attempts: the desktop's handler, then x-www-browser, then firefox. When all fail, the
    // message box "Unable to open web browser window". The URL is passed on unchanged.
    void OpenInBrowser(const std::string& url);

    static constexpr const char* kNoLibraryMessage = "Kunde inte hitta WinInet.dll";

private:
    const OnlineServices& online_;
    bool connected_ = false;
    int lastError_ = 0;
    std::string lastErrorText_;
};

// True when the online functions are on; otherwise shows the box that says why (a malformed host
// setting) and returns false.
bool OnlineOrReport(const OnlineServices& online);

// Rewrites `url` with spaces, control, non-ASCII and other unsafe bytes as %XX (upper-case hex);
// unreserved and reserved characters and existing %XX escapes are kept, a lone '%' becomes %25.
// False (and `out` untouched) when the result would be longer than `capacity` characters.
bool CanonicalizeUrl(std::string_view url, std::string& out, std::size_t capacity = 16383);

// A typed value made safe to place in a query: the characters that would end or change the
// value ('%', '&', '#', '+') become %XX; everything else is left to CanonicalizeUrl.
std::string ProtectQueryValue(std::string_view value);

// A value for an application/x-www-form-urlencoded body: every byte but letters, digits and
// "-._~" as %XX.
std::string FormValue(std::string_view value);
