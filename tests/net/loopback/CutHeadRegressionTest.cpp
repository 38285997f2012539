// A reply whose connection closes inside the header section (found by the hostile-peer tests):
// libcurl calls that a complete 200 with an empty body, which read as status 0, "registered".
#include <gtest/gtest.h>

#include <cstdlib>

#include "hardening/HostileServer.h"
#include "platform/curl/CurlHttpClient.h"

// Sends four fixed byte strings from a raw server to the curl client and checks how each outcome
// is classified. The three that stop before the blank line must give InvalidResponse with an error
// text and no body. The fourth has a whole head and no body and must still pass as 200, so
// rejecting empty bodies altogether would fail here too.
TEST(CurlCutHead, ClosedInsideTheHeadersIsAFailure)
{
    // libcurl takes proxies from these variables; with one set, the request could go to the proxy
    // instead of the local server.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) unsetenv(name);
    struct Case {
        const char* name;
        const char* sent;
        bool complete;
    };
    const Case cases[] = {
        {"cut inside a header name", "HTTP/1.1 200 OK\r\nContent-Le", false},
        {"cut after the status line", "HTTP/1.1 200 OK\r\n", false},
        {"cut after a header, before the blank line", "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n", false},
        {"whole head, no body, closed", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", true},
    };
    CurlHttpClient curl{CurlHttpClient::Timeouts{1000, 3000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostileServer server([&c](HostileServer&, int fd) { HostileServer::sendAll(fd, c.sent); });
        HttpClient::Request request;
        request.host = server.host();
        const HttpClient::Response response = curl.send(request);
        if (c.complete) {
            EXPECT_EQ(response.error, HttpError::None) << response.errorText;
            EXPECT_EQ(response.httpStatus, 200);
        } else {
            EXPECT_EQ(response.error, HttpError::InvalidResponse);
            EXPECT_FALSE(response.errorText.empty());
            EXPECT_TRUE(response.body.empty());
        }
    }
}
