// Canned HTTP replies for tests.
#include "platform/null/FakeHttpClient.h"

// Answers each call from the front of a queue filled beforehand and logs the call first. An empty
// queue gives `fallback` for send() and a default Response for reach().
HttpClient::Response FakeHttpClient::send(const Request& request)
{
    requests.push_back(request);
    if (replies.empty()) return fallback;
    Response reply = replies.front();
    replies.erase(replies.begin());
    // Only a queued body is cut: with maxReplyBytes 4, "abcdef" becomes "abcd".
    if (reply.body.size() > request.maxReplyBytes) reply.body.resize(request.maxReplyBytes);
    return reply;
}

HttpClient::Response FakeHttpClient::reach(const std::string& host, long)
{
    reached.push_back(host);
    if (reachReplies.empty()) return {};
    Response reply = reachReplies.front();
    reachReplies.erase(reachReplies.begin());
    return reply;
}
