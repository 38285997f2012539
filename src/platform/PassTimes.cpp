// The slow-pass log: phase times on the monotonic and the thread's CPU clock, the pass's faults
// and context switches from the thread's resource usage.
#include "platform/PassTimes.h"

#include <sys/resource.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace passTimes {

// Splits each pass of a loop into named phases and writes one line when the pass worked longer
// than a threshold. Beginning a pass takes the starting clocks and counters, each mark charges the
// time since the previous mark to the phase it names, and the end sums the phases and decides
// whether to report. All of this shares one unlocked log, and the CPU clock and counters belong to
// the calling thread, so begin, marks and end must run on the same thread, in that order.
bool on = false;

namespace {

struct Phase {
    const char* name;
    int64_t wallNs;
    int64_t cpuNs;
    bool wait;
};

struct Usage {
    long minorFaults = 0, majorFaults = 0, voluntary = 0, involuntary = 0;
};

constexpr int kMaxPhases = 32;

struct Log {
    int64_t thresholdNs = 0;
    std::function<void(const std::string&)> out;
    Phase phases[kMaxPhases];
    int count = 0;
    int64_t startWall = 0, lastWall = 0, lastCpu = 0;
    Usage startUsage;
    bool inPass = false;
};

Log& log()
{
    static Log instance;
    return instance;
}

int64_t nsOf(clockid_t clock)
{
    timespec ts{};
    if (clock_gettime(clock, &ts) != 0) return 0;
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Running totals for the calling thread, so only the difference of two readings describes a pass.
// They stay zero where the platform has no per-thread usage.
Usage usage()
{
    Usage u;
#ifdef RUSAGE_THREAD
    rusage r{};
    if (getrusage(RUSAGE_THREAD, &r) == 0) {
        u.minorFaults = r.ru_minflt;
        u.majorFaults = r.ru_majflt;
        u.voluntary = r.ru_nvcsw;
        u.involuntary = r.ru_nivcsw;
    }
#endif
    return u;
}

}  // namespace

void enable(double thresholdMs, std::function<void(const std::string&)> out)
{
    Log& l = log();
    l.thresholdNs = int64_t(thresholdMs * 1e6);
    l.out = std::move(out);
    // Turned on in the middle of a pass, the log ignores marks until the next begin, as there is
    // no start time to measure from.
    l.inPass = false;
    on = true;
}

void enableFromEnvironment()
{
    const char* value = std::getenv("KRUGLAUF_SLOW_PASS_MS");
    if (!value || !*value) return;
    char* end = nullptr;
    const double ms = std::strtod(value, &end);
    if (end == value || ms < 0) {
        std::fprintf(stderr, "kruglauf: KRUGLAUF_SLOW_PASS_MS='%s' is not a number of milliseconds; no pass log\n", value);
        return;
    }
    enable(ms, [](const std::string& line) { std::fprintf(stderr, "kruglauf: %s\n", line.c_str()); });
}

void disable()
{
    on = false;
    log() = Log();
}

void beginPassSlow()
{
    Log& l = log();
    l.count = 0;
    l.startUsage = usage();
    l.startWall = l.lastWall = nsOf(CLOCK_MONOTONIC);
    l.lastCpu = nsOf(CLOCK_THREAD_CPUTIME_ID);
    l.inPass = true;
}

void markSlow(const char* phase, bool wait)
{
    // The name's pointer is kept, not its text, so it must stay valid until the pass ends. The
    // first mark of a phase fixes whether it counts as waiting.
    Log& l = log();
    if (!l.inPass) return;
    const int64_t wall = nsOf(CLOCK_MONOTONIC), cpu = nsOf(CLOCK_THREAD_CPUTIME_ID);
    Phase* p = nullptr;
    for (int i = 0; i < l.count && !p; ++i)
        if (l.phases[i].name == phase || std::strcmp(l.phases[i].name, phase) == 0) p = &l.phases[i];
    if (!p && l.count < kMaxPhases) {
        p = &l.phases[l.count++];
        *p = Phase{phase, 0, 0, wait};
    }
    if (p) {
        p->wallNs += wall - l.lastWall;
        p->cpuNs += cpu - l.lastCpu;
    }
    // Moves on even when the table is full, so an unrecorded phase's time is dropped, not charged
    // to the next one.
    l.lastWall = wall;
    l.lastCpu = cpu;
}

void endPassSlow(uint32_t frame)
{
    Log& l = log();
    if (!l.inPass) return;
    // Charges the time after the last mark; it must come before inPass is cleared, or the mark
    // would be ignored.
    markSlow("rest", false);
    l.inPass = false;
    int64_t work = 0, cpu = 0, waited = 0;
    for (int i = 0; i < l.count; ++i) {
        if (l.phases[i].wait) {
            waited += l.phases[i].wallNs;
        } else {
            work += l.phases[i].wallNs;
            cpu += l.phases[i].cpuNs;
        }
    }
    // With a threshold of 10 ms, 6 ms of work and a 20 ms sleep give no line; exactly 10 ms of
    // work gives none either.
    if (work <= l.thresholdNs || !l.out) return;
    const Usage end = usage();
    char head[192];
    std::snprintf(head, sizeof head, "slow pass: frame %u at %lld ns: %.2f ms work (%.2f ms CPU), %.2f ms waiting;",
                  frame, static_cast<long long>(l.startWall), work / 1e6, cpu / 1e6, waited / 1e6);
    std::string line = head;
    for (int i = 0; i < l.count; ++i) {
        char part[128];
        std::snprintf(part, sizeof part, " %s %.2f/%.2f", l.phases[i].name, l.phases[i].wallNs / 1e6,
                      l.phases[i].cpuNs / 1e6);
        line += part;
    }
    char tail[160];
    std::snprintf(tail, sizeof tail, "; faults %ld minor %ld major; switches %ld voluntary %ld involuntary",
                  end.minorFaults - l.startUsage.minorFaults, end.majorFaults - l.startUsage.majorFaults,
                  end.voluntary - l.startUsage.voluntary, end.involuntary - l.startUsage.involuntary);
    line += tail;
    l.out(line);
}

}  // namespace passTimes
