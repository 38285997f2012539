// The current language's texts, looked up by key, and the translation of menu and buttons.
#pragma once
#include <string>
#include <vector>

class WindowSystem;

class StringTable {
public:
    StringTable() = default;
    virtual ~StringTable();

    // Loads a table text ("|key|[k]|str|text...") and retranslates what is attached.
    void setLanguage(const std::string& tableText);
    // The text of the first entry with exactly this key, else "[translation missing]".
    const std::string& lookup(const std::string& key) const;

private:
    std::vector<std::string> keys_;
    std::vector<std::string> texts_;
};
