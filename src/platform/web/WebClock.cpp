// Browser time through emscripten; the sleep suspends the program (Asyncify) until it is due.
#include "platform/web/WebClock.h"

#include <emscripten.h>

uint32_t WebClock::now()
{
    if (manual_) return manualNow_;
    return static_cast<uint32_t>(static_cast<uint64_t>(emscripten_get_now()));
}

// clang-format off
EM_JS(void, kr_frame_work, (double ms), { KR.frameWork(ms); });
// clang-format on

void WebClock::sleepUntil(uint32_t deadline)
{
    // The program's own work since it last woke: what one pass of the loop costs in the page.
    const double start = emscripten_get_now();
    if (wokeAt_ >= 0) kr_frame_work(start - wokeAt_);
    struct Woke {
        double& at;
        ~Woke() { at = emscripten_get_now(); }
    } woke{wokeAt_};
    if (manual_) {
        if (int32_t(deadline - manualNow_) > 0) manualNow_ = deadline;
        emscripten_sleep(0);
        return;
    }
    const int32_t wait = int32_t(deadline - now());
    // Timers are coarse: sleep to just before the deadline, then yield in short steps, so that a
    // frame on schedule is not a whole timer slice late.
    if (wait > 2) emscripten_sleep(unsigned(wait - 1));
    while (int32_t(deadline - now()) > 0) emscripten_sleep(0);
}
