// The page's key queue read into a KeyLatch.
#include "platform/web/WebKeySource.h"

#include <emscripten.h>

// clang-format off
EM_JS(int, kr_take_key, (), { return KR.takeKey(); });
EM_JS(int, kr_page_in_front, (), { return KR.inFront() ? 1 : 0; });
// clang-format on

void WebKeySource::drain()
{
    // Each entry: the key code in bits 0-7, bit 8 set for a down; -1 when the queue is empty, and
    // 0x200 when the page lost the keys (focus gone: nothing stays held).
    for (int e = kr_take_key(); e >= 0; e = kr_take_key()) {
        if (e == 0x200)
            latch_.releaseAll();
        else if (e & 0x100)
            latch_.press(e & 0xFF);
        else
            latch_.release(e & 0xFF);
    }
}

bool WebKeySource::keyState(int key)
{
    drain();
    return latch_.query(key);
}

bool WebKeySource::windowInFront() { return kr_page_in_front() != 0; }
