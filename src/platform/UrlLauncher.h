// Opening a URL in the user's web browser.
#pragma once
#include <string>

class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    // Hands the URL to the desktop's own handler. True when the handler took it.
    virtual bool openDocument(const std::string& url) = 0;
    // Starts the named program (found through PATH) with the URL as its only argument. True when
    // the program started.
    virtual bool runProgram(const std::string& program, const std::string& url) = 0;
};
