// Fixed machine facts for tests.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/SystemInfo.h"

// Test system: fixed facts; the calendar clock steps by one second every `readsPerSecond` reads.
class FakeSystemInfo : public SystemInfo {
public:
    uint32_t versionWord() override { return version; }
    uint32_t processorType() override { return processor; }
    std::string executablePath() override { return exePath; }
    int64_t calendarSeconds() override
    {
        ++reads;
        // The step comes before the return, so with the defaults the first read already gives
        // 1001. With `readsPerSecond` at 3, the first three reads give 1000, 1000 and 1001. The
        // test for a positive value keeps the modulo from dividing by zero.
        if (readsPerSecond > 0 && reads % readsPerSecond == 0) ++seconds;
        return seconds;
    }

    std::string accountRealName() override { return realName; }
    std::string accountLoginName() override { return loginName; }

    uint32_t version = 0;
    uint32_t processor = 0;
    std::optional<std::string> description() override { return describedAs; }
    std::optional<FileSum> ownFileSum() override { return fileSum; }
    std::optional<int32_t> speedFigure() override { return speed; }

    std::string exePath;
    std::string realName;
    std::string loginName;
    // Empty until a test sets it, and its query then reports no value.
    std::optional<std::string> describedAs;
    std::optional<FileSum> fileSum;
    std::optional<int32_t> speed;
    int64_t seconds = 1000;
    // Zero or less stops the clock at `seconds`.
    int64_t readsPerSecond = 1;
    int64_t reads = 0;
};
