// A browser for tests that records what it was asked to open.
#pragma once
#include <string>
#include <vector>

#include "platform/UrlLauncher.h"

// Test launcher: records every attempt and answers from a script (true when the script is used up).
class RecordingUrlLauncher : public UrlLauncher {
public:
    struct Attempt {
        std::string program;  // empty for openDocument
        std::string url;
    };
    bool openDocument(const std::string& url) override { return record({}, url); }
    bool runProgram(const std::string& program, const std::string& url) override { return record(program, url); }

    std::vector<bool> answers;  // consumed front first
    std::vector<Attempt> attempts;
    // The URLs of the attempts that succeeded, in order.
    std::vector<std::string> opened;

private:
    bool record(const std::string& program, const std::string& url);
};
