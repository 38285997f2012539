// Entry point of the page: the browser's backends chosen as main.cpp chooses the desktop's, then
// the same shell, start-up, main loop and shutdown.
#include <cstdio>
#include <memory>
#include <string>

#include "platform/PlatformServices.h"
#include "app/Shell.h"
#include "app/SystemServices.h"
#include "platform/SettingsStore.h"
#include "platform/web/WebAudio.h"
#include "platform/web/WebClock.h"
#include "platform/web/WebDialogHost.h"
#include "platform/web/WebHttpClient.h"
#include "platform/web/WebKeySource.h"
#include "platform/web/WebKeyValueStore.h"
#include "platform/web/WebPage.h"
#include "platform/web/WebServices.h"
#include "platform/web/WebWindowSystem.h"
#include "res/ResourceTable.h"

int main()
{
    installBuiltinResources();

    WebClock clock;
    WebKeySource keys;
    WebGamepads pads;
    WebWindowSystem window;
    WebDialogHost dialogs;
    WebAudioOut audio;
    WebMidiStream music(audio);
    WebHttpClient http;
    WebUrlLauncher browser;
    WebSystemInfo system;
    WebKeyValueStore settingsStore("kruglauf.settings.");
    WebKeyValueStore identityStore("kruglauf.identity.");
    // The page's test hook: a repeatable run whose time moves only by the frame clock's sleeps.
    const bool testRun = webpage::testRun();
    if (testRun) clock.makeManual();

    PlatformServices platform;
    platform.clock = &clock;
    platform.keys = &keys;
    platform.pads = &pads;
    platform.window = &window;
    platform.dialogs = &dialogs;
    platform.audio = &audio;
    platform.midi = &music;
    platform.http = &http;
    platform.browser = &browser;
    platform.settings = &settingsStore;
    platform.identity = &identityStore;
    platform.system = &system;

    SettingsStore settings(&settingsStore);
    SystemServices services(platform);
    Shell shell(services, settings);
    if (webpage::debug())
        shell.trace = [](const std::string& line) { std::fprintf(stderr, "kruglauf: %s\n", line.c_str()); };
    if (testRun) shell.afterTick = [](uint32_t frame) { webpage::afterTick(frame); };
    shell.startUp();
    webpage::started();
    shell.run();
    shell.shutDown();
    webpage::ended();
    return 0;
}
