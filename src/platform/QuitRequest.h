// The process-wide request to end the program as closing its window does: set by the signal
// handlers for SIGTERM, SIGHUP (logout) and SIGINT, read by the main loop and the modal dialogs.
#pragma once

namespace globalQuit {

// Installs the handlers; they only note the signal, everything else happens on the main thread.
void installSignalHandlers();
// True once a quit was requested.
bool requested();
// The signal that asked (0 when none did, or when request() did).
int signal();
// Requests the quit as a signal would (tests, and a lost display).
void request();
// Forgets a request (tests).
void reset();

}  // namespace globalQuit
