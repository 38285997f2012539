// The current language's texts, looked up by key, and the translation of menu and buttons.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class WindowSystem;
class ButtonBar;

// Table text: entries "|key|" <key> "|str|" <text>; a text runs to the next "|key|" or the end.
class StringTable {
public:
    StringTable() = default;
    // Forgets the saved keys without writing them back: menu and buttons may be gone already.
    virtual ~StringTable();
    StringTable(const StringTable&) = delete;
    StringTable& operator=(const StringTable&) = delete;

    // Remembers the window; when it has a menu bar the table is cleared (keys written back to the
    // window attached before, which must still exist unless it was detached) and the new menu is
    // translated from now on. Null detaches.
    void attachWindow(WindowSystem* window);
    // Remembers the button column (null detaches; keys saved for another column are dropped).
    void attachButtons(ButtonBar* buttons);

    // Puts the keys back on menu and buttons, loads the table and translates both again.
    // Parsing starts at the first "|key|" and stops at a NUL byte; a key without its "|str|"
    // (none follows, or the next "|key|" comes first) ends the table there, keeping the entries
    // before it.
    void setLanguage(const std::string& tableText);
    // The text of the first entry with exactly this key, else "[translation missing]". Valid
    // until the next setLanguage.
    const std::string& lookup(const std::string& key) const;

    // The translation steps setLanguage runs; each first undoes its previous run.
    void translateMenu();
    void restoreMenu();
    void translateButtons();
    void restoreButtons();

    size_t entryCount() const { return keys_.size(); }
    const std::vector<std::string>& keys() const { return keys_; }

private:
    void clear();
    void parse(std::string_view table);

    WindowSystem* window_ = nullptr;
    bool menu_ = false;  // the window has a menu bar that this table translates
    ButtonBar* buttons_ = nullptr;
    bool buttonsTranslated_ = false;
    bool destroying_ = false;
    std::vector<std::string> keys_;
    std::vector<std::string> texts_;
    std::vector<std::string> savedMenuKeys_;    // top item 0, its items, top item 1, ...
    std::vector<std::string> savedButtonKeys_;  // per translated button, in list order
    std::vector<size_t> translatedButtons_;     // their positions in the list
};

namespace Language {
constexpr uint32_t German = 0;
constexpr uint32_t English = 1;
}  // namespace Language

// The built-in table of a language (string-table resource 0 German, 1 English) as Latin-1 table
// text, expanded from its source form (see expandTableSource) with the configured site names and
// addresses filled in. Empty for any other language or when the resource is missing.
std::string builtinTable(uint32_t language);

// Source form of a table (res/strings/*.txt), one entry per line:
//   - everything before the first line that starts with "|key|" is a comment;
//   - a line break right before "|key|" separates entries and is not part of a text;
//   - every other line break is a CR LF in the text; the file's final line break is dropped;
//   - "\n" is a single line feed (button captions), "\r" a carriage return, "\\" a backslash;
//   - ${PUBLISHER_SITE}, ${PUBLISHER_URL} and ${CLIENT_URL} are replaced by the values given.
// The source's own line ends may be LF or CR LF. Bytes are passed through as they are.
struct TableSettings {
    std::string publisherSite, publisherUrl, clientUrl;  // Latin-1
};
std::string expandTableSource(std::string_view source, const TableSettings& settings);
// The build's configured values (BuildConfig.h), converted to Latin-1.
TableSettings configuredTableSettings();

// UTF-8 to Latin-1; none when the input is not valid UTF-8 or holds a character above U+00FF.
std::optional<std::string> utf8ToLatin1(std::string_view utf8);
