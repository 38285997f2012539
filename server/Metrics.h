// What an operator's monitoring reads at /metrics: counts of requests by route and status, their
// latency, the score registrations by outcome, and values read when scraped (connections, the
// database pool, mail), in the Prometheus text format.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

class Metrics {
public:
    Metrics();

    // One answered request; `route` is the pattern that matched ("" when none did).
    void request(const std::string& route, const std::string& method, int status, double seconds);
    // One score request's outcome by the status the program was sent.
    void registration(int replyStatus);
    // A number kept elsewhere, read at every scrape: a gauge (up and down) or a counter (up only).
    void gauge(std::string name, std::string help, std::function<double()> read);
    void counter(std::string name, std::string help, std::function<double()> read);

    // The exposition (text format 0.0.4).
    std::string render() const;
    static constexpr const char* kContentType = "text/plain; version=0.0.4; charset=utf-8";

    // Upper bounds of the latency buckets, in seconds.
    static constexpr std::array<double, 12> kBuckets = {0.001, 0.005, 0.01, 0.025, 0.05, 0.1,
                                                        0.25,  0.5,   1,    2.5,   5,    10};

private:
    struct Latency {
        std::array<uint64_t, kBuckets.size()> buckets{};  // cumulative counts are summed at render
        uint64_t count = 0;
        double sum = 0;
    };
    struct Sampled {
        std::string name, help, type;
        std::function<double()> read;
    };
    mutable std::mutex mutex_;
    std::map<std::tuple<std::string, std::string, int>, uint64_t> requests_;  // route, method, status
    std::map<std::pair<std::string, std::string>, Latency> latency_;          // route, method
    std::map<std::string, uint64_t> registrations_;
    std::vector<Sampled> sampled_;
};
