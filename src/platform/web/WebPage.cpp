// The page's hooks, in the page script.
#include "platform/web/WebPage.h"

#include <emscripten.h>

// clang-format off
EM_JS(int, kr_test_run, (), { return KR.testRun() ? 1 : 0; });
EM_JS(int, kr_debug, (), { return KR.debug() ? 1 : 0; });
EM_JS(void, kr_after_tick, (uint32_t frame), { KR.afterTick(frame >>> 0); });
EM_JS(void, kr_started, (), { KR.started(); });
EM_JS(void, kr_ended, (), { KR.ended(); });
// clang-format on

namespace webpage {
bool testRun() { return kr_test_run() != 0; }
bool debug() { return kr_debug() != 0; }
void afterTick(uint32_t frame) { kr_after_tick(frame); }
void started() { kr_started(); }
void ended() { kr_ended(); }
}  // namespace webpage
