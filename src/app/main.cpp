// Entry point of the desktop program: the real backends (falling back to silent and offline ones
// where a backend cannot start), then the shell's start-up, main loop and shutdown.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "app/CommandLine.h"
#include "platform/PlatformServices.h"
#include "app/Shell.h"
#include "app/ShiftedClock.h"
#include "app/SystemServices.h"
#include "game/Recording.h"
#include "platform/AudioOut.h"
#include "platform/Clock.h"
#include "platform/DialogHost.h"
#include "platform/Gamepad.h"
#include "platform/HttpClient.h"
#include "platform/MidiStream.h"
#include "platform/PassTimes.h"
#include "platform/QuitRequest.h"
#include "platform/SettingsStore.h"
#include "platform/SystemInfo.h"
#include "platform/UrlLauncher.h"
#include "platform/curl/CurlHttpClient.h"
#include "platform/fluid/FluidMidiStream.h"
#include "platform/posix/FileKeyValueStore.h"
#include "platform/posix/PosixSystemInfo.h"
#include "platform/posix/PosixUrlLauncher.h"
#include "platform/posix/SettingsWriter.h"
#include "platform/posix/SteadyClock.h"
#include "platform/sdl/SdlAudioOut.h"
#include "platform/sdl/SdlGamepads.h"
#include "platform/wx/WxPlatform.h"
#include "res/ResourceTable.h"

namespace {

std::unique_ptr<FileKeyValueStore> fileStore(const std::string& path)
{
    // Without a home directory nothing persists; the program runs on with the defaults.
    return path.empty() ? nullptr : std::make_unique<FileKeyValueStore>(path);
}

}  // namespace

int main(int argc, char** argv)
{
    // --help, --version and a wrong command line are answered before the toolkit wants a display.
    const CommandLineOutcome commandLine = readCommandLine(
        argumentList(argc, argv),
        {WxPlatform::libraryVersion(), sdlLibraryVersion(), fluidLibraryVersion(), curlLibraryVersion()});
    std::fputs(commandLine.out.c_str(), stdout);
    std::fputs(commandLine.err.c_str(), stderr);
    if (!commandLine.run) return commandLine.exitCode;
    // A recorded game to watch is read before anything opens, so a bad file says so at once.
    std::optional<replay::Recording> watched;
    if (!commandLine.options.replayFile.empty()) {
        std::string why;
        watched = replay::ReadFile(commandLine.options.replayFile, why);
        if (!watched) {
            std::fprintf(stderr, "kruglauf: %s: %s\n", commandLine.options.replayFile.c_str(), why.c_str());
            return 1;
        }
    }

    installBuiltinResources();
    passTimes::enableFromEnvironment();
    // SIGTERM, SIGHUP and SIGINT end the program as closing its window does.
    globalQuit::installSignalHandlers();

    // First, so that the synthesizer is made on its own thread while the toolkit and the window start.
    std::unique_ptr<AudioOut> audio = createSdlAudioOut();                            // null: silent
    std::unique_ptr<MidiStream> midi = audio ? createFluidMidiStream(*audio) : nullptr;  // null: no music

    // The toolkit gets only the program name: every option is ours and has been read.
    std::string error;
    std::unique_ptr<WxPlatform> wx = WxPlatform::start(argc > 0 ? 1 : 0, argv, error);
    if (!wx) {
        std::fprintf(stderr, "kruglauf: %s\n", error.c_str());
        return 1;
    }

    SteadyClock steadyClock;
    ShiftedClock clock(&steadyClock);  // moved only while a recorded game is watched
    std::unique_ptr<GamepadSource> pads = createSdlGamepads();                        // null: keyboard only
    std::unique_ptr<HttpClient> http = createCurlHttpClient();                        // null: offline
    PosixUrlLauncher browser;
    PosixSystemInfo system;
    // Settings are written by a thread of their own, so the window never waits on the disk.
    const std::string settingsPath = settingsFilePath(Shell::kTitle);
    std::unique_ptr<SettingsWriter> settingsFile =
        settingsPath.empty() ? nullptr : std::make_unique<SettingsWriter>(settingsPath);
    std::unique_ptr<FileKeyValueStore> identityFile = fileStore(identityFilePath());

    PlatformServices platform;
    platform.clock = &clock;
    platform.keys = &wx->keys();
    platform.pads = pads.get();
    platform.window = &wx->windows();
    platform.dialogs = &wx->dialogs();
    platform.audio = audio.get();
    platform.midi = midi.get();
    platform.http = http.get();
    platform.browser = &browser;
    platform.settings = settingsFile.get();
    platform.identity = identityFile.get();
    platform.system = &system;

    {
        SettingsStore settings(settingsFile.get());
        SystemServices services(platform);
        Shell shell(services, settings);
        shell.session = commandLine.options;
        shell.session.desktopLanguage = desktopLanguage([](const char* name) -> const char* { return std::getenv(name); });
        shell.notice = [](const std::string& line) { std::fprintf(stderr, "kruglauf: %s\n", line.c_str()); };
        if (std::getenv("KRUGLAUF_DEBUG"))
            shell.trace = [](const std::string& line) { std::fprintf(stderr, "kruglauf: %s\n", line.c_str()); };
        // The display can go away under the program; the play time is stored before it ends.
        WxPlatform::setDisplayLostHandler([&shell, &settingsFile] {
            shell.storePlayTime();
            if (settingsFile) settingsFile->finish();
        });
        shell.startUp();
        if (watched)
            shell.watch(*watched, clock);
        else
            shell.run();
        if (globalQuit::signal() != 0 && shell.trace) shell.trace("signal " + std::to_string(globalQuit::signal()));
        shell.shutDown();
        // A cancelled registration's worker may still be in the network library.
        wx->dialogs().finishAbandonedWork();
        WxPlatform::setDisplayLostHandler(nullptr);
    }
    if (settingsFile) settingsFile->finish();
    // The music stream plays through the audio output: it goes first.
    midi.reset();
    audio.reset();
    pads.reset();
    http.reset();
    return 0;
}
