// Proofs of scores: a posted recording is matched with an unproven registration of the same member
// and score (cheaply, before anything is replayed), replayed by the rules, and the score marked
// proven when the replay ends in a game over with exactly that score and level and a play time
// that agrees; the digest of the replayed play lets a game prove one score only.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "game/Recording.h"
#include "game/Replay.h"
#include "server/Store.h"

struct ReplayVerdict {
    replay::Outcome outcome;
    std::string digest;  // hex BLAKE2b-256 of the replayed play's states; empty when refused
};

// Replays by the rules alone. One replay runs at a time in the process (the rules' counters share
// one tamper flag); a ten-minute game takes a few milliseconds.
ReplayVerdict ReplayForProof(const replay::Recording& recording);

// Whether a registered play time (f5, ms) agrees with the replay's: within the frame loop's jitter
// and a frame or two for every pause and restart of the clock.
bool PlayTimeAgrees(int64_t registeredMs, const replay::Recording& recording, uint32_t replayedMs);

namespace proof_status {
constexpr int Proven = 0;
constexpr int Refused = 4;
}  // namespace proof_status

class ProofService {
public:
    ProofService(Store& store, std::function<int64_t()> now) : store_(store), now_(std::move(now)) {}

    struct Answer {
        int status = proof_status::Refused;
        std::string reason;   // for the log and the program's dialog; no e-mail address
        std::string logNote;
    };
    Answer handle(std::string_view body);
    // "<status>\r\n<reason>\r\n".
    static std::string reply(const Answer& answer);

private:
    Answer judge(std::string_view body);
    Store& store_;
    std::function<int64_t()> now_;
};

// A recording's bytes as the download offers them: the member name replaced by the nickname.
std::string PublishedRecording(const std::string& recordingHex, const std::string& nickname);
