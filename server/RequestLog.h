// The server's log lines: one a request, and messages (start, stop, mail). Text lines by default;
// with --log-format json one JSON object a line, each request with an id that is also sent back
// to the client as X-Request-Id.
#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "server/Http.h"
#include "server/Network.h"

enum class LogFormat { Text, Json };

std::optional<LogFormat> parseLogFormat(std::string_view name);

struct RequestLogEntry {
    std::chrono::system_clock::time_point at;
    std::string requestId;
    std::string client;
    std::string method;
    std::string path;
    std::string route;  // "" when no route matched
    int status = 0;
    double ms = 0;
    std::string note;
};

// "<time> <client> <method> <path> <status> <ms>ms[ <note>]", or the JSON object.
std::string formatRequestLog(LogFormat format, const RequestLogEntry& entry);
// A message as it is in text; in JSON an object with its time and text.
std::string formatMessageLog(LogFormat format, std::string_view message,
                             std::chrono::system_clock::time_point at = std::chrono::system_clock::now());
// Unique within the process and, by a random part, across the processes of one deployment.
std::string newRequestId();
// The id a trusted proxy gave the request in X-Request-Id (1 to 64 letters, digits, '-', '_'), so
// that its log and ours meet; else a new one. Anyone else's header is not taken.
std::string requestIdFor(const http::Request& request, const AddressRanges& trustedProxies);
