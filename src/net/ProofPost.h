// A registered score's recorded game sent to the score server as its proof; one that could not
// be sent is kept beside the settings and sent at the next start.
#pragma once
#include <atomic>
#include <optional>
#include <string>

#include "game/Recording.h"
#include "net/OnlineServices.h"

class KeyValueStore;

namespace proof {

enum class Sent { Proven, Refused, Failed };
struct Result {
    Sent sent = Sent::Failed;
    std::string reason;  // the server's, for a refusal; the failure's text otherwise
};

// POST /replay with the recording as the body. Touches only the HTTP client, so it may run on the
// registration's worker thread. Failed: no answer (offline, an error page, cancelled).
Result Post(const replay::Recording& recording, const OnlineServices& online, const std::atomic<bool>* cancel = nullptr);

// The recording kept for later, in the settings store (null: nothing is kept).
void Keep(KeyValueStore* settings, const replay::Recording& recording);
std::optional<replay::Recording> Pending(KeyValueStore* settings);
void Forget(KeyValueStore* settings);

}  // namespace proof
