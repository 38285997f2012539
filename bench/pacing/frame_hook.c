/* Preloaded into the real program by measure-pacing: logs when the main thread wakes from each
 * absolute-deadline sleep (the start of a frame) to $KRUGLAUF_FRAME_LOG, one line per frame:
 * "<deadline ns> <wake ns> <ns the previous line's write took>" on CLOCK_MONOTONIC. The write
 * comes after the wake-up is taken and before the frame's work, so a write the file system holds
 * up delays that frame as the program's own work would: the third number tells the two apart.
 * Needs no change to the program. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

typedef int (*sleep_fn)(clockid_t, int, const struct timespec*, struct timespec*);

static int log_fd = -2;
static long long last_write_ns = 0;

static long long ns(const struct timespec* t) { return (long long)t->tv_sec * 1000000000LL + t->tv_nsec; }

int clock_nanosleep(clockid_t clock, int flags, const struct timespec* request, struct timespec* remain)
{
    static sleep_fn real;
    if (!real) real = (sleep_fn)dlsym(RTLD_NEXT, "clock_nanosleep");
    const int rc = real(clock, flags, request, remain);
    /* Only the frame loop's sleeps: the main thread, absolute, monotonic. */
    if (rc == 0 && clock == CLOCK_MONOTONIC && (flags & TIMER_ABSTIME) && syscall(SYS_gettid) == getpid()) {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (log_fd == -2) {
            const char* path = getenv("KRUGLAUF_FRAME_LOG");
            log_fd = path ? open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
        }
        if (log_fd >= 0) {
            /* One write per frame, after the time is taken, so the program may end any way. */
            char line[96];
            const int n = snprintf(line, sizeof line, "%lld %lld %lld\n", ns(request), ns(&now), last_write_ns);
            if (write(log_fd, line, (size_t)n) != n) log_fd = -1;
            struct timespec written;
            clock_gettime(CLOCK_MONOTONIC, &written);
            last_write_ns = ns(&written) - ns(&now);
        }
    }
    return rc;
}
