// A Latin-1 character-type locale for the length of a test, to show that byte tests ignore it.
#pragma once
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

// Switches LC_CTYPE to a Latin-1 locale while alive: an installed one, else one that localedef
// builds into a temporary folder (LOCPATH). available() is false when neither can be had.
class Latin1Locale {
public:
    Latin1Locale()
    {
        previous_ = std::setlocale(LC_CTYPE, nullptr);
        if (const char* path = std::getenv("LOCPATH")) previousPath_ = path;
        for (const char* name : {"de_DE.ISO-8859-1", "de_DE.iso88591", "de_DE", "en_US.ISO-8859-1", "en_US.iso88591"})
            if (switchTo(name)) return;
        char folder[] = "/tmp/kr-locale-XXXXXX";
        if (!mkdtemp(folder)) return;
        built_ = folder;
        const std::string command =
            "localedef -i de_DE -f ISO-8859-1 '" + built_.string() + "/de_DE.ISO-8859-1' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) return;
        setenv("LOCPATH", built_.c_str(), 1);
        switchTo("de_DE.ISO-8859-1");
    }
    ~Latin1Locale()
    {
        std::setlocale(LC_CTYPE, previous_.c_str());
        if (previousPath_)
            setenv("LOCPATH", previousPath_->c_str(), 1);
        else
            unsetenv("LOCPATH");
        if (!built_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(built_, ignored);
        }
    }
    Latin1Locale(const Latin1Locale&) = delete;
    Latin1Locale& operator=(const Latin1Locale&) = delete;

    bool available() const { return available_; }

private:
    // Only a locale in which 0xFC is a letter (u with diaeresis) is the one wanted.
    bool switchTo(const char* name)
    {
        available_ = std::setlocale(LC_CTYPE, name) != nullptr && std::isalpha(0xFC) != 0;
        if (!available_) std::setlocale(LC_CTYPE, previous_.c_str());
        return available_;
    }

    std::string previous_;
    std::optional<std::string> previousPath_;
    std::filesystem::path built_;
    bool available_ = false;
};
