// What the shell calls for the online functions.
#pragma once

class CheckedCounter;
class SystemServices;

// Start-up: computer identity, the cleared registration record with bestOffered bound to it,
// game 28, version code 1, member name from "lastLogin".
void prepareScoreReport(SystemServices& services);
// The registration dialog (131), modal; `gameScore` is reset after a registration.
void runRegistrationDialog(SystemServices& services, CheckedCounter* gameScore);
// The send-the-game dialog (380), modal.
void runSendGameDialog(SystemServices& services);
// The publisher's redirect page (40010), or the client's (40009, `client` true).
void openPublisherPage(SystemServices& services, bool client);
