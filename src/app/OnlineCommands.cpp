// The shell's entry points into the online functions, over the running program's services.
#include "app/OnlineCommands.h"

#include "app/MainWindow.h"
#include "app/SystemServices.h"
#include "net/Dialogs.h"
#include "net/Pages.h"
#include "net/ScoreReport.h"

// Gathers the program's platform services into one OnlineServices value and runs the online
// dialogs and pages with it. Each entry point builds a fresh value, so it sees the window and
// settings as they are at that call. The dialogs run modally on objects of the calling function,
// which stay alive until runModal returns.
OnlineServices onlineServices(SystemServices& services)
{
    OnlineServices online;
    const PlatformServices& p = services.platform;
    online.http = p.http;
    online.browser = p.browser;
    online.dialogs = p.dialogs;
    online.identity = p.identity;
    online.settings = p.settings;
    online.system = p.system;
    online.clock = p.clock;
    // Points into `services`, as does the string table, so the result must not outlive it.
    online.computerId = &services.computerId;
    online.strings = &services.strings;
    MainWindow* window = services.window;
    // The window pointer is captured by value; a copy kept for longer must not call repaint once
    // the window is destroyed.
    if (window != nullptr) online.repaint = [window] { window->present(); };
    online.config = services.config;
    return online;
}

void prepareScoreReport(SystemServices& services, ScoreReport& report, CheckedCounter& bestOffered)
{
    // The first argument's type selects the overload from the net headers, so this is no
    // recursion.
    prepareScoreReport(report, onlineServices(services), bestOffered);
}

void runRegistrationDialog(SystemServices& services, ScoreReport& report, const RegistrationFacts& facts)
{
    const OnlineServices online = onlineServices(services);
    const std::optional<DialogTemplate> layout = registrationDialogTemplate();
    // Returns without a sign to the caller; the shell clears its request all the same.
    if (!online.dialogs || !layout) return;
    RegistrationDialog dialog(online, report, facts);
    online.dialogs->runModal(*layout, dialog);
}

void runSendGameDialog(SystemServices& services, const ScoreReport& report)
{
    const OnlineServices online = onlineServices(services);
    const std::optional<DialogTemplate> layout = sendGameDialogTemplate();
    if (!online.dialogs || !layout) return;
    SendGameDialog dialog(online, report);
    online.dialogs->runModal(*layout, dialog);
}

void openPublisherPage(SystemServices& services, bool client)
{
    const OnlineServices online = onlineServices(services);
    openPage(online, publisherPageUrl(online.config, client));
}
