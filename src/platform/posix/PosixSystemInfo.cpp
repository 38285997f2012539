// Machine facts from uname and /proc/self/exe, and the calendar clock.
#include "platform/posix/PosixSystemInfo.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <ctime>
#include <vector>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace {
// Reads a run of decimal digits at `pos`; 0 when there is none. Saturates instead of overflowing.
uint32_t readNumber(const std::string& text, size_t& pos)
{
    uint64_t n = 0;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
        n = std::min<uint64_t>(n * 10 + static_cast<unsigned>(text[pos] - '0'), UINT32_MAX);
        ++pos;
    }
    return static_cast<uint32_t>(n);
}
}  // namespace

uint32_t PosixSystemInfo::versionWordFromRelease(const std::string& release)
{
    size_t pos = 0;
    uint32_t part[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        part[i] = readNumber(release, pos);
        if (pos >= release.size() || release[pos] != '.') break;
        ++pos;
    }
    // Each number is clamped into its field, so that a large one cannot spill into the next
    // field or set the top bit (which would mean an older platform family to the decoder).
    const uint32_t major = std::min<uint32_t>(part[0], 0xFF);
    const uint32_t minor = std::min<uint32_t>(part[1], 0xFF);
    const uint32_t build = std::min<uint32_t>(part[2], 0x7FFF);
    return major | (minor << 8) | (build << 16);
}

uint32_t PosixSystemInfo::processorTypeFromMachine(const std::string& machine)
{
    if (machine == "i386") return 386;
    if (machine == "i486") return 486;
    if (machine == "x86_64" || machine == "amd64" || machine == "i586" || machine == "i686" || machine == "x86")
        return 586;
    if (machine.rfind("mips", 0) == 0) return 4000;
    if (machine.rfind("alpha", 0) == 0) return 21064;
    return 0;
}

uint32_t PosixSystemInfo::versionWord()
{
    utsname names{};
    if (uname(&names) != 0) return 0;
    return versionWordFromRelease(names.release);
}

uint32_t PosixSystemInfo::processorType()
{
    utsname names{};
    if (uname(&names) != 0) return 0;
    return processorTypeFromMachine(names.machine);
}

std::string PosixSystemInfo::executablePath()
{
    // One byte more than the longest path the checksum accepts, to tell a cut path from a full one.
    char buffer[1025];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
    if (n <= 0 || n >= static_cast<ssize_t>(sizeof buffer)) return {};
    return std::string(buffer, static_cast<size_t>(n));
}

int64_t PosixSystemInfo::calendarSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

std::optional<std::array<uint8_t, 16>> PosixSystemInfo::parseMachineId(const std::string& text)
{
    std::string digits = text;
    if (!digits.empty() && digits.back() == '\n') digits.pop_back();
    if (digits.size() != 32) return std::nullopt;
    std::array<uint8_t, 16> id{};
    bool allZero = true;
    for (size_t i = 0; i < 32; ++i) {
        const char c = digits[i];
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else
            return std::nullopt;  // the file is lower-case hex; anything else is not a machine id
        id[i / 2] = static_cast<uint8_t>(id[i / 2] << 4 | v);
        if (v != 0) allZero = false;
    }
    if (allZero) return std::nullopt;
    return id;
}

std::optional<std::array<uint8_t, 16>> PosixSystemInfo::machineId()
{
    const int fd = ::open(machineIdPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    char buffer[40];
    ssize_t n = -1;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (n <= 0) return std::nullopt;
    return parseMachineId(std::string(buffer, static_cast<size_t>(n)));
}

namespace {
// The passwd entry's GECOS field and login name; false when the user has no entry.
bool passwdEntry(std::string& gecos, std::string& login)
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return false;
    gecos = entry.pw_gecos ? entry.pw_gecos : "";
    login = entry.pw_name ? entry.pw_name : "";
    return true;
}
}  // namespace

std::string PosixSystemInfo::realNameFromGecos(const std::string& gecos, const std::string& login)
{
    const std::string first = gecos.substr(0, gecos.find(','));
    std::string name;
    for (char c : first) {
        if (c != '&') {
            name += c;
            continue;
        }
        std::string capital = login;
        if (!capital.empty() && capital[0] >= 'a' && capital[0] <= 'z') capital[0] = char(capital[0] - 'a' + 'A');
        name += capital;
    }
    return name;
}

std::string PosixSystemInfo::accountRealName()
{
    std::string gecos, login;
    if (!passwdEntry(gecos, login)) return {};
    return realNameFromGecos(gecos, login);
}

std::string PosixSystemInfo::accountLoginName()
{
    std::string gecos, login;
    if (!passwdEntry(gecos, login)) return {};
    return login;
}
