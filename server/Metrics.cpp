// Counters under one lock, rendered with escaped label values; sampled values are read outside it.
#include "server/Metrics.h"

#include <cstdio>

#include "server/ScoreService.h"

namespace {
// Escapes the three characters the text format reserves inside a quoted label value: a"b comes out
// as a\"b. A newline becomes a backslash and an n, and the loop skips the plain append, since a
// raw line break would end the sample line early.
std::string label(std::string_view value)
{
    std::string out;
    for (char c : value) {
        if (c == '\\' || c == '"') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out;
}

// Nine significant digits print the bucket bounds without a binary tail, as 0.001 and 10. From ten
// digits before the point the exponent form takes over, so 2500000000 becomes 2.5e+09, which the
// format accepts.
std::string number(double v)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

void header(std::string& out, const char* name, const char* help, const char* type)
{
    out += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
}

// The default takes every status without a case of its own, so the outcome label keeps to five
// values whatever number arrives.
const char* outcomeName(int replyStatus)
{
    switch (replyStatus) {
    case reply_status::Registered: return "registered";
    case reply_status::NewMember: return "unknown_member";
    case reply_status::Password: return "wrong_password";
    case reply_status::Closed: return "after_closing";
    default: return "refused";
    }
}
}  // namespace

Metrics::Metrics()
{
    // Every outcome from the start, so that a rate over them never begins with a gap.
    for (int s : {reply_status::Registered, reply_status::NewMember, reply_status::Password, reply_status::Refused,
                  reply_status::Closed})
        registrations_[outcomeName(s)] = 0;
}

void Metrics::request(const std::string& route, const std::string& method, int status, double seconds)
{
    // Paths no route has are counted together: strangers choose them.
    const std::string r = route.empty() ? "unmatched" : route;
    // The method of an unmatched request is replaced as well. It is also text the client chose,
    // and each new one would add a key to both maps for the life of the process.
    const std::string m = route.empty() ? "other" : method;
    std::lock_guard<std::mutex> lock(mutex_);
    ++requests_[{r, m, status}];
    Latency& l = latency_[{r, m}];
    // The request goes into the first bucket whose bound holds it and no other: 0.03 s is counted
    // under 0.05. Above 10 s no bucket takes it and just count grows, which render() shows as the
    // +Inf bucket.
    for (size_t i = 0; i < kBuckets.size(); ++i)
        if (seconds <= kBuckets[i]) {
            ++l.buckets[i];
            break;
        }
    ++l.count;
    l.sum += seconds;
}

void Metrics::registration(int replyStatus)
{
    std::lock_guard<std::mutex> lock(mutex_);
    ++registrations_[outcomeName(replyStatus)];
}

// The function is kept and called at later scrapes, so whatever it captures must outlive this
// object. Entries are appended without a check, so a name must be registered once.
void Metrics::gauge(std::string name, std::string help, std::function<double()> read)
{
    std::lock_guard<std::mutex> lock(mutex_);
    sampled_.push_back({std::move(name), std::move(help), "gauge", std::move(read)});
}

void Metrics::counter(std::string name, std::string help, std::function<double()> read)
{
    std::lock_guard<std::mutex> lock(mutex_);
    sampled_.push_back({std::move(name), std::move(help), "counter", std::move(read)});
}

std::string Metrics::render() const
{
    // Copies are taken under the lock and the text is built after it is released. A slow read
    // function then does not hold up request(), and one that calls back into this object does not
    // deadlock.
    std::unique_lock<std::mutex> lock(mutex_);
    const auto requests = requests_;
    const auto latency = latency_;
    const auto registrations = registrations_;
    const auto sampled = sampled_;
    lock.unlock();

    std::string out;
    header(out, "kruglauf_http_requests_total", "Requests answered, by route, method and status.", "counter");
    for (const auto& [key, n] : requests) {
        const auto& [route, method, status] = key;
        out += "kruglauf_http_requests_total{route=\"" + label(route) + "\",method=\"" + label(method) + "\",status=\"" +
               std::to_string(status) + "\"} " + std::to_string(n) + "\n";
    }
    header(out, "kruglauf_http_request_duration_seconds", "Time from the request read to the answer made.",
           "histogram");
    for (const auto& [key, l] : latency) {
        const std::string labels = "route=\"" + label(key.first) + "\",method=\"" + label(key.second) + "\"";
        // Stored buckets are separate, while the format wants each to include the smaller ones: 2,
        // 1, 0 are written as 2, 3, 3.
        uint64_t cumulative = 0;
        for (size_t i = 0; i < kBuckets.size(); ++i) {
            cumulative += l.buckets[i];
            out += "kruglauf_http_request_duration_seconds_bucket{" + labels + ",le=\"" + number(kBuckets[i]) + "\"} " +
                   std::to_string(cumulative) + "\n";
        }
        out += "kruglauf_http_request_duration_seconds_bucket{" + labels + ",le=\"+Inf\"} " + std::to_string(l.count) +
               "\n";
        out += "kruglauf_http_request_duration_seconds_sum{" + labels + "} " + number(l.sum) + "\n";
        out += "kruglauf_http_request_duration_seconds_count{" + labels + "} " + std::to_string(l.count) + "\n";
    }
    header(out, "kruglauf_score_registrations_total", "Score requests from the game, by outcome.", "counter");
    for (const auto& [outcome, n] : registrations)
        out += "kruglauf_score_registrations_total{outcome=\"" + outcome + "\"} " + std::to_string(n) + "\n";
    for (const Sampled& s : sampled) {
        double value = 0;
        try {
            value = s.read();
        } catch (const std::exception&) {
            continue;  // a value that cannot be read now (the database is away) is left out
        }
        // Written after the read has succeeded, so a value left out leaves no header without a
        // sample.
        header(out, s.name.c_str(), s.help.c_str(), s.type.c_str());
        out += s.name + " " + number(value) + "\n";
    }
    return out;
}
