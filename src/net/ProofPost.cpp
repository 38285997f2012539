// Posting a recorded game and keeping one that could not be posted.
#include "net/ProofPost.h"

#include <cstdlib>

#include "net/ScoreReport.h"
#include "net/WebAccess.h"
#include "platform/KeyValueStore.h"
#include "platform/Settings.h"

namespace proof {

// Posts an encoded recording and reads the verdict from the first line of the answer. The result
// starts as Failed, so an early return means that no verdict came; the registration dialog then
// hands the recording to Keep. Keep stores the same encoding under a single settings name, Pending
// decodes it from there, and Forget overwrites it with an empty value.
Result Post(const replay::Recording& recording, const OnlineServices& online, const std::atomic<bool>* cancel)
{
    Result result;
    ScoreReport scratch;  // where the connection's failure is written
    WebAccess web(online);
    if (!web.BindAndConnect(scratch)) {
        result.reason = scratch.message;
        return result;
    }
    HttpClient::Request request;
    request.method = "POST";
    request.path = "/replay";
    request.headers.push_back("Content-Type: application/octet-stream");
    request.maxReplyBytes = 1024;
    request.cancel = cancel;
    const std::vector<uint8_t> bytes = replay::Encode(recording);
    request.body.assign(bytes.begin(), bytes.end());
    HttpClient::Response response;
    const bool exchanged = web.Exchange(request, response);
    web.CloseConnection();
    if (!exchanged) {
        web.ReportLastError(scratch);
        result.reason = scratch.message;
        return result;
    }
    // "<status>\r\n<reason>\r\n": 0 proven, anything else refused.
    const std::string& body = response.body;
    // Such an answer stays Failed, not Refused, so the dialog keeps the recording for another try.
    if (response.httpStatus != 200 || !StartsWithStatusLine(body)) {
        result.reason = "HTTP status " + std::to_string(response.httpStatus);
        return result;
    }
    const size_t lineEnd = body.find('\n');
    // "1\r\nbad file\r\n" leaves "bad file"; an answer of one line leaves an empty reason.
    std::string reason = lineEnd == std::string::npos ? "" : body.substr(lineEnd + 1);
    TrimReply(reason);
    result.reason = reason.substr(0, 200);
    result.sent = LeadingNumber(body) == 0 ? Sent::Proven : Sent::Refused;
    return result;
}

void Keep(KeyValueStore* settings, const replay::Recording& recording)
{
    if (settings == nullptr || !settings->open()) return;
    const std::vector<uint8_t> bytes = replay::Encode(recording);
    KeyValueStore::Value value;
    value.type = KeyValueStore::Type::Binary;
    value.bytes.assign(bytes.begin(), bytes.end());
    // There is one name for all recordings, so a newly kept one takes the place of the one before.
    settings->write(Settings::kPendingProof.name, value);
}

std::optional<replay::Recording> Pending(KeyValueStore* settings)
{
    if (settings == nullptr || !settings->open()) return std::nullopt;
    const auto value = settings->read(Settings::kPendingProof.name);
    // An empty value counts as nothing kept, which is how Forget leaves it.
    if (!value || value->type != KeyValueStore::Type::Binary || value->bytes.empty()) return std::nullopt;
    std::string error;
    return replay::Decode(reinterpret_cast<const uint8_t*>(value->bytes.data()), value->bytes.size(), error);
}

void Forget(KeyValueStore* settings)
{
    if (settings == nullptr || !settings->open()) return;
    KeyValueStore::Value none;
    none.type = KeyValueStore::Type::Binary;
    settings->write(Settings::kPendingProof.name, none);
}

}  // namespace proof
