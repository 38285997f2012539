// What the shell calls for the online functions.
#pragma once
#include "net/OnlineServices.h"

class CheckedCounter;
class SystemServices;
struct RegistrationFacts;
struct ScoreReport;

// The online services of the running program.
OnlineServices onlineServices(SystemServices& services);

// Start-up: computer identity, the cleared registration record with `bestOffered` bound to it,
// game 28, version code 1, member name from "lastLogin".
void prepareScoreReport(SystemServices& services, ScoreReport& report, CheckedCounter& bestOffered);
// The registration dialog (131), modal, sending `facts`; not shown without a host or template.
void runRegistrationDialog(SystemServices& services, ScoreReport& report, const RegistrationFacts& facts);
// The send-the-game dialog (380), modal; not shown without a host or template.
void runSendGameDialog(SystemServices& services, const ScoreReport& report);
// The publisher's redirect page (40010), or the client's (40009, `client` true).
void openPublisherPage(SystemServices& services, bool client);
