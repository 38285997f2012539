// An HTTP client for tests that answers with canned replies.
#pragma once
#include <string>
#include <vector>

#include "platform/HttpClient.h"

// Test backend: answers from a queue of canned responses (then with `fallback`) and keeps every
// request it was given.
class FakeHttpClient : public HttpClient {
public:
    Response send(const Request& request) override;
    // Answers from `reachReplies` (then: reachable) and keeps the hosts asked for.
    Response reach(const std::string& host, long timeoutMs) override;

    std::vector<Response> replies;  // consumed front first
    Response fallback{HttpError::CannotConnect, "no canned reply", 0, {}};
    std::vector<Request> requests;
    std::vector<Response> reachReplies;  // consumed front first
    std::vector<std::string> reached;

    // A 200 reply with this body.
    static Response ok(const std::string& body) { return Response{HttpError::None, {}, 200, body}; }
};
