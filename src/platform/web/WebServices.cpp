// New tabs, the browser's description, the calendar clock and the Gamepad API.
#include "platform/web/WebServices.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

// clang-format off
EM_JS(int, kr_open_tab, (const char* url, int length), { return KR.openTab(KR.latin1(url, length)) ? 1 : 0; });
EM_JS(char*, kr_browser_name, (), {
    const v = KR.browserName();
    const n = lengthBytesUTF8(v) + 1;
    const p = _malloc(n);
    stringToUTF8(v, p, n);
    return p;
});
// Fills two consecutive 32-bit slots, the checksum and then the size, so out must have room for
// both. Returns 0 and leaves them untouched when the page has no sum.
EM_JS(int, kr_wasm_sum, (uint32_t* out), {
    const s = KR.wasmSum();
    if (!s) return 0;
    HEAPU32[out >> 2] = s.crc;
    HEAPU32[(out >> 2) + 1] = s.size;
    return 1;
});
EM_JS(int, kr_speed_figure, (), { return KR.speedFigure(); });
// Up to 4 controllers, each as 4 ints: index (or -1), held buttons (bit per PadButton), x, y.
EM_JS(int, kr_read_pads, (int* out), { return KR.readPads(out >> 2); });
// clang-format on

bool WebUrlLauncher::openDocument(const std::string& url) { return kr_open_tab(url.data(), int(url.size())) != 0; }

std::optional<std::string> WebSystemInfo::description()
{
    char* name = kr_browser_name();
    std::string text = name ? name : "";
    std::free(name);
    return text;
}

std::optional<SystemInfo::FileSum> WebSystemInfo::ownFileSum()
{
    uint32_t sum[2] = {};
    if (!kr_wasm_sum(sum)) return std::nullopt;
    return FileSum{sum[0], sum[1]};
}

std::optional<int32_t> WebSystemInfo::speedFigure() { return kr_speed_figure(); }

int64_t WebSystemInfo::calendarSeconds() { return int64_t(std::time(nullptr)); }

// The page reports states, not changes, so events come from comparing this reading with the last
// one in pads_. Removals go first, then for each controller its arrival, buttons and stick.
void WebGamepads::poll(std::vector<PadEvent>& events)
{
    int raw[16] = {};
    // The clamp keeps the loop inside raw, which holds 4 controllers of 4 ints.
    const int count = std::clamp(kr_read_pads(raw), 0, 4);
    std::vector<Pad> now;
    for (int i = 0; i < count; ++i)
        now.push_back(Pad{raw[i * 4], uint8_t(raw[i * 4 + 1]), int16_t(raw[i * 4 + 2]), int16_t(raw[i * 4 + 3])});
    for (const Pad& old : pads_)
        if (std::none_of(now.begin(), now.end(), [&](const Pad& p) { return p.index == old.index; }))
            events.push_back(PadEvent::removed(old.index));
    for (const Pad& pad : now) {
        auto old = std::find_if(pads_.begin(), pads_.end(), [&](const Pad& p) { return p.index == pad.index; });
        // A new controller is compared with a default Pad, so whatever differs from that is
        // reported straight after its added event.
        Pad before;
        if (old == pads_.end())
            events.push_back(PadEvent::added(pad.index));
        else
            before = *old;
        // Bit b stands for PadButton(b), which ties the page's bit order to the enum's and needs
        // DpadRight to be its last value. Going from buttons 1 to 3 changes only bit 1 and gives
        // one press.
        for (int b = 0; b <= int(PadButton::DpadRight); ++b) {
            const bool was = before.buttons >> b & 1, is = pad.buttons >> b & 1;
            if (was != is) events.push_back(PadEvent::button(pad.index, PadButton(b), is));
        }
        if (pad.x != before.x) events.push_back(PadEvent::axis(pad.index, PadAxis::LeftX, pad.x));
        if (pad.y != before.y) events.push_back(PadEvent::axis(pad.index, PadAxis::LeftY, pad.y));
    }
    // The old reading is replaced only here, after all comparisons with it are done.
    pads_ = std::move(now);
}
