// The machine facts of the running system.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/SystemInfo.h"

// uname and /proc/self/exe.
class PosixSystemInfo : public SystemInfo {
public:
    uint32_t versionWord() override;
    uint32_t processorType() override;
    std::string executablePath() override;
    int64_t calendarSeconds() override;
    // /etc/machine-id: 32 hex digits and a line end. An empty, all-zero or malformed file, or one
    // that is not a regular file, gives none.
    std::optional<std::array<uint8_t, 16>> machineId() override;
    std::string machineIdPath = "/etc/machine-id";
    // The passwd entry of the real user id.
    std::string accountRealName() override;
    std::string accountLoginName() override;
    // The real name in a GECOS field: its part before the first comma, with '&' standing for the
    // login name capitalised, as finger reads it (exposed for tests).
    static std::string realNameFromGecos(const std::string& gecos, const std::string& login);

    // The machine-id file's text as an identifier (exposed for tests).
    static std::optional<std::array<uint8_t, 16>> parseMachineId(const std::string& text);

    // The pieces, exposed for tests: "6.1.0-18-amd64" -> word of 6, 1, 0; "x86_64" -> 586.
    static uint32_t versionWordFromRelease(const std::string& release);
    static uint32_t processorTypeFromMachine(const std::string& machine);
};
