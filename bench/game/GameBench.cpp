// A full play frame of level 12 in progress (input, rules and drawing the bar into the frame
// buffer) beside a memcpy of one 420 x 300 frame buffer.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "engine/NumberDisplay.h"
#include "game/BarGame.h"
#include "game/BarWorld.h"
#include "headless/HeadlessSession.h"
#include "platform/KeySource.h"
#include "res/ResourceTable.h"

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

}  // namespace

BENCHMARK_MAIN();
