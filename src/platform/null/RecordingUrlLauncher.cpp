// Browser launcher for tests: records what would have been opened.
#include "platform/null/RecordingUrlLauncher.h"

bool RecordingUrlLauncher::record(const std::string& program, const std::string& url)
{
    attempts.push_back({program, url});
    bool started = true;
    if (!answers.empty()) {
        started = answers.front();
        answers.erase(answers.begin());
    }
    if (started) opened.push_back(url);
    return started;
}
