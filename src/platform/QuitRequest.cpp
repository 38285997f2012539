// The quit request: a flag that signal handlers may set.
#include "platform/QuitRequest.h"

#include <csignal>
#include <initializer_list>

namespace {
volatile std::sig_atomic_t quitSignal = 0;
volatile std::sig_atomic_t quitAsked = 0;

extern "C" void noteQuit(int signal)
{
    quitSignal = signal;
    quitAsked = 1;
}
}  // namespace

namespace globalQuit {

void installSignalHandlers()
{
    struct sigaction action {};
    action.sa_handler = noteQuit;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls resume: the handler only notes, and the loops look at the flag at
    // least every frame (40 ms) or every dialog tick (20 ms).
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) sigaction(signal, &action, nullptr);
}

bool requested() { return quitAsked != 0; }
int signal() { return quitSignal; }

void request() { quitAsked = 1; }

void reset()
{
    quitAsked = 0;
    quitSignal = 0;
}

}  // namespace globalQuit
