// The score server's reply read from hostile bytes, through the whole submission path.
#include <cstddef>
#include <cstdint>
#include <string>

#include "net/ScoreReport.h"
#include "platform/HttpClient.h"
#include "platform/KeyValueStore.h"
#include "platform/null/FakeHttpClient.h"
#include "platform/null/MemoryKeyValueStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string body(reinterpret_cast<const char*>(data), size);

    // The parsing step on its own.
    ScoreReport direct;
    ApplyReply(direct, body);
    if (direct.message.size() > ScoreReport::kMaxMessage) __builtin_trap();

    // A full submission answered by this body.
    FakeHttpClient http;
    http.replies.push_back(FakeHttpClient::ok(body));
    MemoryKeyValueStore identity, settings;
    OnlineServices online;
    online.http = &http;
    online.identity = &identity;
    online.settings = &settings;
    online.config.scoreHost = "scores.fuzz.example";
    ScoreReport report;
    report.loginName = "member@fuzz.example";
    report.score = 1234;
    const int result = SubmitScore(report, online);
    // Registered exactly when the reply's status number is 0.
    if ((result == 0) != (direct.status == 0)) __builtin_trap();
    return 0;
}
