// Monotonic millisecond clock with absolute-deadline sleeping.
#include "platform/posix/SteadyClock.h"

#include <cerrno>
#include <ctime>

namespace {
int64_t monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}
}  // namespace

SteadyClock::SteadyClock() : originNs_(monotonicNs()) {}

uint32_t SteadyClock::now() { return static_cast<uint32_t>((monotonicNs() - originNs_) / 1000000); }

void SteadyClock::sleepUntil(uint32_t deadline)
{
    const int64_t elapsedMs = (monotonicNs() - originNs_) / 1000000;
    const int32_t ahead = static_cast<int32_t>(deadline - static_cast<uint32_t>(elapsedMs));
    if (ahead <= 0) return;
    // Sleep to the absolute deadline so that late wake-ups do not accumulate.
    const int64_t target = originNs_ + (elapsedMs + ahead) * 1000000;
    timespec ts{static_cast<time_t>(target / 1000000000), static_cast<long>(target % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}
