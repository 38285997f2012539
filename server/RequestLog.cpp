// Log lines in either format. Paths and notes come from strangers: in JSON every byte that is not
// UTF-8 is replaced rather than passed on or allowed to stop the line.
#include "server/RequestLog.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <random>
#include <nlohmann/json.hpp>

namespace {
// Formats in UTC; n is where strftime stopped, and the fraction and the Z are written on from
// there.
std::string isoTime(std::chrono::system_clock::time_point t, bool millis)
{
    const std::time_t s = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    gmtime_r(&s, &tm);
    char text[40];
    const size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &tm);
    if (millis) {
        // What remains after the whole seconds: 1700000000042 ms gives 42, printed as .042.
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count() % 1000;
        std::snprintf(text + n, sizeof text - n, ".%03dZ", static_cast<int>(ms));
    } else {
        std::snprintf(text + n, sizeof text - n, "Z");
    }
    return text;
}

std::string line(const nlohmann::ordered_json& object)
{
    // Indent -1 keeps the object on one line, and false leaves UTF-8 letters unescaped. Under the
    // default handler dump would throw at a bad byte.
    return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
}  // namespace

std::optional<LogFormat> parseLogFormat(std::string_view name)
{
    if (name == "text") return LogFormat::Text;
    if (name == "json") return LogFormat::Json;
    return std::nullopt;
}

std::string formatRequestLog(LogFormat format, const RequestLogEntry& e)
{
    if (format == LogFormat::Text) {
        char took[32];
        std::snprintf(took, sizeof took, " %.1fms", e.ms);
        std::string text = isoTime(e.at, false) + " " + e.client + " " + e.method + " " + e.path + " " +
                           std::to_string(e.status) + took;
        if (!e.note.empty()) text += " " + e.note;
        return text;
    }
    // ordered_json keeps the keys in this order, where plain json would sort them. The duration is
    // rounded to a thousandth: 12.34567 becomes 12.346.
    nlohmann::ordered_json o = {{"time", isoTime(e.at, true)}, {"request_id", e.requestId}, {"client", e.client},
                        {"method", e.method},          {"path", e.path},            {"status", e.status},
                        {"ms", std::round(e.ms * 1000) / 1000}};
    if (!e.route.empty()) o["route"] = e.route;
    if (!e.note.empty()) o["note"] = e.note;
    return line(o);
}

std::string formatMessageLog(LogFormat format, std::string_view message, std::chrono::system_clock::time_point at)
{
    // The time goes into JSON only; a text message carries none.
    if (format == LogFormat::Text) return std::string(message);
    return line(nlohmann::ordered_json{{"time", isoTime(at, true)}, {"message", message}});
}

std::string newRequestId()
{
    // Drawn once, at the first call; the initialisation of a local static is thread-safe. Eight
    // hex digits and the ending zero fill the nine chars.
    static const std::string process = [] {
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(std::random_device{}()));
        return std::string(hex);
    }();
    // Atomic, so that two threads cannot get the same number; the first id of a process ends in
    // -1.
    static std::atomic<uint64_t> next{1};
    return process + "-" + std::to_string(next++);
}

std::string requestIdFor(const http::Request& request, const AddressRanges& trustedProxies)
{
    const std::string given = request.header("X-Request-Id");
    // The length and character tests keep blanks and line breaks out of an id that goes into the
    // log and a response header.
    bool wellFormed = !given.empty() && given.size() <= 64;
    for (char c : given)
        wellFormed = wellFormed && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                    c == '-' || c == '_');
    if (wellFormed && trustedProxies.contains(request.peer)) return given;
    return newRequestId();
}
