// A full play frame of level 12 in progress (input, rules and drawing the bar into the frame
// buffer) beside a memcpy of one 420 x 300 frame buffer; the proof of a recorded game (the rules
// alone, and with the server's digest of the play).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "app/Shell.h"
#include "engine/NumberDisplay.h"
#include "game/BarGame.h"
#include "game/BarWorld.h"
#include "game/Recording.h"
#include "game/Replay.h"
#include "headless/AutoPlayer.h"
#include "headless/HeadlessSession.h"
#include "platform/KeySource.h"
#include "res/ResourceTable.h"
#include "server/Proofs.h"

namespace {

// Level 12 with guests on every lane and glasses on the counters: the bartender taps every 12
// frames and changes lane every 30.
class BusyBar {
public:
    BusyBar()
    {
        installBuiltinResources();
        session_.Step();
        Tap(Key::Space);
        for (int i = 0; i < 3; ++i) session_.Step();
        Restart();
    }

    // One pass of the main loop; restarts the level whenever it stops being a busy play frame.
    void Frame(benchmark::State& state)
    {
        ++frames_;
        if (frames_ % 12 == 0) Tap(Key::Space);
        if (frames_ % 30 == 0) Tap(Key::Down);
        session_.Step();
        BarGame& game = session_.game();
        if (game.playStage.frozen || game.levelCounter->Get() != 12 || frames_ > 400) {
            state.PauseTiming();
            Restart();
            state.ResumeTiming();
        }
    }

private:
    void Tap(int key)
    {
        session_.keys().press(key);
        session_.keys().release(key);
    }
    void Restart()
    {
        BarGame& game = session_.game();
        // Leave any freeze first, then seat level 12 again with full lives.
        while (game.playStage.frozen) session_.Step();
        game.livesDisplay->Set(3);
        game.levelCounter->Set(12);
        game.SetUpLevel();
        frames_ = 0;
        for (int i = 0; i < 60; ++i) {
            ++frames_;
            if (frames_ % 12 == 0) Tap(Key::Space);
            session_.Step();
        }
    }

    HeadlessSession session_;
    int frames_ = 0;
};

void BM_PlayFrameLevel12(benchmark::State& state)
{
    BusyBar bar;
    for (auto _ : state) bar.Frame(state);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlayFrameLevel12);

void BM_FrameBufferMemcpy(benchmark::State& state)
{
    std::vector<uint8_t> from(420 * 300, 17), to(420 * 300);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(from.size()));
}
BENCHMARK(BM_FrameBufferMemcpy);

// The greedy player's best game of a long run (some six minutes of play).
const replay::Recording& LongGame()
{
    static const replay::Recording game = [] {
        installBuiltinResources();
        HeadlessSession session;
        int sinceArrow = 10;
        for (uint32_t pass = 0; pass < 40000; ++pass) {
            ++sinceArrow;
            Plan plan;
            if (session.game().GetCurrentStage() == &session.game().titleStage)
                plan.key = pass % 10 == 1 ? Key::Space : 0;
            else
                plan = Decide(session, sinceArrow);
            if (plan.key != 0 && plan.key != Key::Space) sinceArrow = 0;
            if (plan.key != 0) {
                session.keys().press(plan.key);
                session.keys().release(plan.key);
            }
            session.Step();
        }
        return *session.shell().scoreReport().recording;
    }();
    return game;
}

// Frames replayed per second by the rules alone (a fresh game each time, as a proof makes one).
void BM_ReplayRules(benchmark::State& state)
{
    const replay::Recording& game = LongGame();
    for (auto _ : state) benchmark::DoNotOptimize(replay::Replay(game).score);
    state.counters["frames"] = double(game.frames);
    state.counters["frames_per_s"] =
        benchmark::Counter(double(game.frames) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReplayRules)->Unit(benchmark::kMillisecond);

// The server's proof: decoding the posted bytes, the replay and the digest of every play state.
void BM_ProveRecording(benchmark::State& state)
{
    const replay::Recording& game = LongGame();
    const std::vector<uint8_t> bytes = replay::Encode(game);
    std::string error;
    for (auto _ : state) {
        const auto decoded = replay::Decode(bytes.data(), bytes.size(), error);
        benchmark::DoNotOptimize(ReplayForProof(*decoded).digest);
    }
    state.counters["bytes"] = double(bytes.size());
    state.counters["frames_per_s"] =
        benchmark::Counter(double(game.frames) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ProveRecording)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
