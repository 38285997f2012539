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
    // The user account's real name (its first comma-separated part of the passwd entry's GECOS
    // field) and its login name, as the system keeps them (UTF-8 as a rule); empty when unknown.
    virtual std::string accountRealName() { return {}; }
    virtual std::string accountLoginName() { return {}; }

    // Where the program is no executable file (a web page), the platform says these itself:
    // the system's description, the CRC-32 and size of the program's own code, and the speed
    // figure (calendar-clock reads a second, from a measurement short enough for the platform).
    // None: they come from the version words, the executable's file and a two-second count.
    struct FileSum {
        uint32_t crc = 0, size = 0;
    };
    virtual std::optional<std::string> description() { return std::nullopt; }
    virtual std::optional<FileSum> ownFileSum() { return std::nullopt; }
    virtual std::optional<int32_t> speedFigure() { return std::nullopt; }
};
