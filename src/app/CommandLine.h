// The program's command line: options for this session only, and the help and version texts
// that are printed without opening a window.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// What the command line asks of this session; nothing here is stored in the settings.
struct SessionOptions {
    bool fullScreen = false;
    int zoom = 0;                      // 1-4; 0 leaves the remembered or fitted zoom
    std::optional<uint32_t> language;  // Language::German or Language::English over the stored one
    uint32_t desktopLanguage = 0;      // the language until the player chooses one: German (0) or English
    std::string replayFile;            // a recorded game to watch instead of playing
};

// The desktop's language from the locale variables (LC_ALL, LC_MESSAGES, LANG, the first that is
// set): German for one starting with "de", else English. `getenv` reads a variable (null: unset).
uint32_t desktopLanguage(const std::function<const char*(const char*)>& getenv);

struct CommandLineOutcome {
    bool run = true;    // false: print `out` and `err` and end with `exitCode`
    int exitCode = 0;   // 0 for --help and --version, 2 for a command line that is wrong
    std::string out;    // for stdout
    std::string err;    // for stderr
    SessionOptions options;
};

// Reads the arguments after the program name. `libraries` are the lines that --version lists
// under the program's own version (one library with its version each).
CommandLineOutcome readCommandLine(const std::vector<std::string>& args, const std::vector<std::string>& libraries);

// Converts main's arguments, skipping the program name.
std::vector<std::string> argumentList(int argc, char** argv);

std::string helpText();
std::string versionText(const std::vector<std::string>& libraries);
