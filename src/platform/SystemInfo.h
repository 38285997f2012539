// Facts about the machine for the score report: OS version, processor type, own executable path,
// and the calendar clock.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

class SystemInfo {
public:
    virtual ~SystemInfo() = default;
    // The OS version packed as a Windows version word: major in bits 0-7, minor in bits 8-15,
    // build in bits 16-31 with the top bit clear.
    virtual uint32_t versionWord() = 0;
    // The processor-type number of the Windows system information (386, 486, 586, 4000, 21064),
    // 0 when none of these fits.
    virtual uint32_t processorType() = 0;
    // Full path of the running executable; empty when unknown.
    virtual std::string executablePath() = 0;
    // Calendar time in whole seconds.
    virtual int64_t calendarSeconds() = 0;
    // The machine's own 128-bit identifier, shared by every user of the machine; none when the
    // system keeps none.
    virtual std::optional<std::array<uint8_t, 16>> machineId() { return std::nullopt; }
};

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

    // The machine-id file's text as an identifier (exposed for tests).
    static std::optional<std::array<uint8_t, 16>> parseMachineId(const std::string& text);

    // The pieces, exposed for tests: "6.1.0-18-amd64" -> word of 6, 1, 0; "x86_64" -> 586.
    static uint32_t versionWordFromRelease(const std::string& release);
    static uint32_t processorTypeFromMachine(const std::string& machine);
};

// Test system: fixed facts; the calendar clock steps by one second every `readsPerSecond` reads.
class FakeSystemInfo : public SystemInfo {
public:
    uint32_t versionWord() override { return version; }
    uint32_t processorType() override { return processor; }
    std::string executablePath() override { return exePath; }
    int64_t calendarSeconds() override
    {
        ++reads;
        if (readsPerSecond > 0 && reads % readsPerSecond == 0) ++seconds;
        return seconds;
    }

    uint32_t version = 0;
    uint32_t processor = 0;
    std::string exePath;
    int64_t seconds = 1000;
    int64_t readsPerSecond = 1;
    int64_t reads = 0;
};
