// HTTP through the page's fetch: the program waits (Asyncify) while the browser does the exchange.
// Only the page's own server is reached (the page's content policy allows no other).
#pragma once
#include "platform/HttpClient.h"

class WebHttpClient : public HttpClient {
public:
    Response send(const Request& request) override;
    int timeoutMs = 20000;
};
