// Replaying posted recordings and keeping what they proved.
#include "server/Proofs.h"

#include <sodium.h>

#include <cstdlib>
#include <mutex>

#include "platform/Latin1.h"
#include "server/Text.h"

namespace {
// Turns a posted body into an answer: handle looks up the body's hash among the kept answers, and
// judge decodes a new one, finds the member's unproven scores, replays it and marks one score
// proven or the candidates refused. replayLock is held just for the replay call in ReplayForProof,
// so decoding and store work of several requests can overlap. Recordings are stored as lower-case
// hex, written by Hex and read by Unhex in PublishedRecording, which puts a nickname where judge
// cleared the member.
std::mutex replayLock;

std::string Hex(const uint8_t* p, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
    return out;
}

// Expects what Hex writes: a digit above '9' is taken as a lower-case letter, so "4f" gives 4 << 4
// | 15 = 79. Other characters are not reported, and an odd last digit is dropped.
std::vector<uint8_t> Unhex(const std::string& hex)
{
    std::vector<uint8_t> out;
    out.reserve(hex.size() / 2);
    auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(uint8_t(nibble(hex[i]) << 4 | nibble(hex[i + 1])));
    return out;
}

std::string BodyHash(std::string_view body)
{
    uint8_t h[crypto_generichash_BYTES];
    crypto_generichash(h, sizeof h, reinterpret_cast<const unsigned char*>(body.data()), body.size(), nullptr, 0);
    return Hex(h, sizeof h);
}

// Every step that is not a tick counts, since each widens the tolerance in PlayTimeAgrees.
uint32_t ClockEvents(const replay::Recording& r)
{
    replay::StepReader steps(r.steps);
    replay::Step step;
    uint32_t n = 0;
    while (steps.next(step))
        if (step.kind != replay::Step::Tick) ++n;
    return n;
}
}  // namespace

ReplayVerdict ReplayForProof(const replay::Recording& recording)
{
    ReplayVerdict v;
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES);
    replay::Hooks hooks;
    // The states are hashed as the replay produces them, so the digest depends on the play and not
    // on the posted bytes: two different bodies that replay to the same states share one digest.
    hooks.playState = [&state](const uint8_t* p, size_t n) { crypto_generichash_update(&state, p, n); };
    {
        const std::lock_guard<std::mutex> hold(replayLock);
        v.outcome = replay::Replay(recording, hooks);
    }
    uint8_t digest[crypto_generichash_BYTES];
    crypto_generichash_final(&state, digest, sizeof digest);
    if (v.outcome.error.empty()) v.digest = Hex(digest, sizeof digest);
    return v;
}

bool PlayTimeAgrees(int64_t registeredMs, const replay::Recording& recording, uint32_t replayedMs)
{
    // A frame's stopwatch reading falls up to a period before its deadline; each pause and restart
    // moves the two counts apart by up to two periods; a loaded machine adds its jitter.
    const int64_t slack = 2000 + int64_t(ClockEvents(recording)) * 2 * replay::kFramePeriodMs;
    // With three clock events the slack is 2000 ms plus six frame periods, and a difference of
    // exactly the slack still agrees.
    return std::llabs(registeredMs - int64_t(replayedMs)) <= slack;
}

ProofService::Answer ProofService::handle(std::string_view body)
{
    // A body posted again is answered as the first time, and nothing is replayed or kept twice.
    const std::string hash = BodyHash(body);
    if (const auto earlier = store_.replayAnswer(hash)) {
        Answer a;
        const size_t nl = earlier->find('\n');
        // The kept text is the status, a newline and the reason, as written below: atoi stops at
        // the newline, so "0\nproven" gives status 0 and the reason "proven".
        a.status = std::atoi(earlier->c_str());
        a.reason = nl == std::string::npos ? "" : earlier->substr(nl + 1);
        a.logNote = "posted before: " + a.reason;
        return a;
    }
    Answer a = judge(body);
    // Only answers that end the matter are kept: a recording that found no registration yet
    // may be sent again once the registration is in.
    if (a.status == proof_status::Proven || a.logNote.rfind("replayed", 0) == 0)
        store_.keepReplayAnswer(hash, std::to_string(a.status) + "\n" + a.reason, now_());
    return a;
}

ProofService::Answer ProofService::judge(std::string_view body)
{
    Answer a;
    std::string error;
    const auto recording = replay::Decode(reinterpret_cast<const uint8_t*>(body.data()), body.size(), error);
    if (!recording) {
        a.reason = "damaged recording: " + error;
        a.logNote = a.reason;
        return a;
    }
    // The cheap check first: a registration this recording could prove.
    const auto member = store_.memberByEmail(normalizeEmail(latin1ToUtf8(recording->member)));
    if (!member) {
        a.reason = "no such member";
        a.logNote = a.reason;
        return a;
    }
    // One member may have registered the same score several times, so the play time decides
    // between the candidates after the replay.
    const std::vector<Store::ProofCandidate> candidates = store_.unprovenScores(member->id, recording->score);
    if (candidates.empty()) {
        a.reason = "no unproven registration of " + std::to_string(recording->score) + " points for that member";
        a.logNote = "member " + std::to_string(member->id) + ": " + a.reason;
        return a;
    }
    const ReplayVerdict v = ReplayForProof(*recording);
    const std::string who = "member " + std::to_string(member->id) + " score " + std::to_string(recording->score);
    auto refuse = [&](const std::string& why) {
        a.reason = why;
        // handle keeps an answer whose note begins with "replayed". With another first word, the
        // same body would be replayed each time it is posted.
        a.logNote = "replayed, refused: " + who + ": " + why;
        // So far only member and score tie the recording to a registration, so the refusal is
        // noted on all candidates.
        for (const Store::ProofCandidate& c : candidates) store_.refuseProof(c.scoreId, why);
        return a;
    };
    if (!v.outcome.error.empty()) return refuse(v.outcome.error);
    const Store::ProofCandidate* match = nullptr;
    for (const Store::ProofCandidate& c : candidates)
        if (PlayTimeAgrees(c.playTimeMs, *recording, v.outcome.playMs)) {
            match = &c;
            break;
        }
    if (match == nullptr)
        return refuse("the play time registered differs from the game's " + std::to_string(v.outcome.playMs) + " ms");
    replay::Recording kept = *recording;
    kept.member.clear();  // the download names the nickname, never the address
    const std::vector<uint8_t> bytes = replay::Encode(kept);
    // The store turns down a digest that has already proved a score. The status then stays at its
    // default, Refused, and the candidates are not marked, unlike in refuse.
    if (!store_.addProof(match->scoreId, v.digest, Hex(bytes.data(), bytes.size()), v.outcome.frames, now_())) {
        a.reason = "this game has proved a score already";
        a.logNote = "replayed, refused: " + who + ": " + a.reason;
        return a;
    }
    a.status = proof_status::Proven;
    a.reason = "proven";
    a.logNote = "replayed, proven: " + who + " frames " + std::to_string(v.outcome.frames);
    return a;
}

std::string ProofService::reply(const Answer& answer)
{
    return std::to_string(answer.status) + "\r\n" + answer.reason + "\r\n";
}

std::string PublishedRecording(const std::string& recordingHex, const std::string& nickname)
{
    const std::vector<uint8_t> bytes = Unhex(recordingHex);
    std::string error;
    auto r = replay::Decode(bytes.data(), bytes.size(), error);
    // Bytes that do not decode give an empty string; the error text is dropped.
    if (!r) return {};
    r->member = nickname;  // UTF-8 as the standings show it
    const std::vector<uint8_t> out = replay::Encode(*r);
    return std::string(out.begin(), out.end());
}
