// The smaller services of the page: pages opened in a new tab, the machine facts the score report
// names (the browser's family and platform stand for the system), and controllers through the
// Gamepad API.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Gamepad.h"
#include "platform/SystemInfo.h"
#include "platform/UrlLauncher.h"

class WebUrlLauncher : public UrlLauncher {
public:
    // A new tab; false when the browser blocked it.
    bool openDocument(const std::string& url) override;
    // There are no programs to start in a page: the URL goes to a new tab as well.
    bool runProgram(const std::string& program, const std::string& url) override { return openDocument(url); }
};

class WebSystemInfo : public SystemInfo {
public:
    uint32_t versionWord() override { return 0; }
    uint32_t processorType() override { return 0; }
    std::string executablePath() override { return {}; }
    int64_t calendarSeconds() override;
    // "<browser family> <platform>" as the page reads it, e.g. "Chrome Linux x86_64".
    std::optional<std::string> description() override;
    // Of the .wasm the page loaded, as the page read it.
    std::optional<FileSum> ownFileSum() override;
    // Calendar-clock reads counted for 50 ms and scaled to the two seconds the desktop counts:
    // the page would not repaint or play sound during a longer count.
    std::optional<int32_t> speedFigure() override;
};

// navigator.getGamepads() read on every poll; buttons and axes of the standard mapping.
class WebGamepads : public GamepadSource {
public:
    void poll(std::vector<PadEvent>& events) override;

private:
    struct Pad {
        int32_t index = -1;
        uint8_t buttons = 0;  // bit n: PadButton n held
        int16_t x = 0, y = 0;
    };
    std::vector<Pad> pads_;
};
