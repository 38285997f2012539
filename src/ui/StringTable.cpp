// String table parsing and lookup, the built-in tables, and the menu and button translation.
#include "ui/StringTable.h"

#include "BuildConfig.h"
#include "platform/WindowSystem.h"
#include "res/ResourceTable.h"
#include "ui/ButtonBar.h"

namespace {
// lookup() hands this out by reference, so it has to live as long as the program; a local string
// would leave callers with a dangling reference.
const std::string kMissing = "[translation missing]";
constexpr std::string_view kKeyMarker = "|key|";
constexpr std::string_view kStrMarker = "|str|";
constexpr size_t kMaxMenuText = 199;  // what a menu item's text is read with
const std::string kSpacer = " ";
}  // namespace

StringTable::~StringTable()
{
    // Set before clear(), whose restore steps then only drop the saved keys and make no call on a
    // window or button column.
    destroying_ = true;
    clear();
}

// Attaching only sets things up: the new menu keeps its key captions until setLanguage() or
// translateMenu() runs. With a menu bar present the loaded entries are gone too, so a table has to
// be loaded before a lookup can succeed again.
void StringTable::attachWindow(WindowSystem* window)
{
    if (window && window->hasWindow() && window->menuCount() > 0) {
        // The saved keys go back to the window they came from, before the new one is remembered.
        clear();
        window_ = window;
        menu_ = true;
    } else {
        window_ = window;
        menu_ = false;
        savedMenuKeys_.clear();
    }
}

void StringTable::attachButtons(ButtonBar* buttons)
{
    // Attaching the same column again keeps its saved keys, so its captions can still be restored.
    // For another column the stored positions would point at unrelated buttons.
    if (buttons != buttons_) {
        savedButtonKeys_.clear();
        translatedButtons_.clear();
        buttonsTranslated_ = false;
    }
    buttons_ = buttons;
}

// The restore steps read the saved lists, so they run before anything is emptied. They return
// early without a menu or translated buttons, which is why the lists are cleared once more here.
void StringTable::clear()
{
    restoreMenu();
    restoreButtons();
    keys_.clear();
    texts_.clear();
    savedMenuKeys_.clear();
    savedButtonKeys_.clear();
    translatedButtons_.clear();
}

// Walks from key marker to key marker. In "|key|A|str|x|key|B|str|y" the first pass has p = 0, str
// = 6 and next = 12 and stores "A" with "x"; the second starts at 12, finds no further marker and
// ends the loop.
void StringTable::parse(std::string_view table)
{
    table = table.substr(0, table.find('\0'));
    size_t p = table.find(kKeyMarker);
    while (p != std::string_view::npos) {
        const size_t keyStart = p + kKeyMarker.size();
        const size_t str = table.find(kStrMarker, keyStart);
        // A key whose text marker is missing (none, or another key comes first) ends the table.
        if (str == std::string_view::npos || table.find(kKeyMarker, keyStart) < str) break;
        const size_t textStart = str + kStrMarker.size();
        const size_t next = table.find(kKeyMarker, textStart);
        keys_.emplace_back(table.substr(keyStart, str - keyStart));
        texts_.emplace_back(table.substr(textStart, next == std::string_view::npos ? std::string_view::npos : next - textStart));
        p = next;
    }
}

void StringTable::setLanguage(const std::string& tableText)
{
    // Captions double as lookup keys, so the old texts have to give way to the keys before the new
    // table is applied.
    clear();
    parse(tableText);
    translateMenu();
    translateButtons();
    if (window_ && menu_) window_->redrawMenu();
}

const std::string& StringTable::lookup(const std::string& key) const
{
    for (size_t i = 0; i < keys_.size(); ++i)
        if (keys_[i] == key) return texts_[i];
    return kMissing;
}

void StringTable::translateMenu()
{
    if (!window_ || !menu_) return;
    // Without this a second run would read translated texts as keys and save them in place of the
    // real ones.
    restoreMenu();
    const int tops = window_->menuCount();
    for (int top = 0; top < tops; ++top) {
        const std::string key = window_->menuText(top, -1).substr(0, kMaxMenuText);
        // Saved in walking order, a top item and then its sub-items, because restoreMenu() replays
        // the list by the same walk with no positions stored.
        savedMenuKeys_.push_back(key);
        // The spacer is no key; it keeps its single space in every language.
        window_->setMenuText(top, -1, key == kSpacer ? kSpacer : lookup(key));
        const int subs = window_->submenuCount(top);
        for (int sub = 0; sub < subs; ++sub) {
            const std::string itemKey = window_->menuText(top, sub).substr(0, kMaxMenuText);
            savedMenuKeys_.push_back(itemKey);
            window_->setMenuText(top, sub, lookup(itemKey));
        }
    }
}

void StringTable::restoreMenu()
{
    if (!menu_ || savedMenuKeys_.empty()) return;
    if (!destroying_ && window_) {
        size_t i = 0;
        const int tops = window_->menuCount();
        // The index is checked in both loops, so a menu that has grown since the translation
        // cannot read past the saved keys.
        for (int top = 0; top < tops && i < savedMenuKeys_.size(); ++top) {
            window_->setMenuText(top, -1, savedMenuKeys_[i++]);
            const int subs = window_->submenuCount(top);
            for (int sub = 0; sub < subs && i < savedMenuKeys_.size(); ++sub)
                window_->setMenuText(top, sub, savedMenuKeys_[i++]);
        }
    }
    savedMenuKeys_.clear();
}

void StringTable::translateButtons()
{
    if (!buttons_) return;
    restoreButtons();
    const std::vector<CommandButton*> all = buttons_->buttons();
    for (size_t i = 0; i < all.size(); ++i) {
        // The captionless filler button stays as it is.
        if (all[i]->caption().empty()) continue;
        savedButtonKeys_.push_back(all[i]->caption());
        // The position counts skipped buttons too: captions "A", "" and "B" save the keys A and B
        // with the positions 0 and 2.
        translatedButtons_.push_back(i);
        all[i]->setCaption(lookup(all[i]->caption()));
    }
    buttons_->fitCaptions();
    buttonsTranslated_ = true;
}

void StringTable::restoreButtons()
{
    if (!buttonsTranslated_ || !buttons_) return;
    if (!destroying_) {
        // Paired by position, so a key comes back even where its text was empty.
        const std::vector<CommandButton*> all = buttons_->buttons();
        for (size_t k = 0; k < savedButtonKeys_.size() && k < translatedButtons_.size(); ++k)
            if (translatedButtons_[k] < all.size()) all[translatedButtons_[k]]->setCaption(savedButtonKeys_[k]);
        buttons_->fitCaptions();
    }
    savedButtonKeys_.clear();
    translatedButtons_.clear();
    buttonsTranslated_ = false;
}

std::optional<std::string> utf8ToLatin1(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size() &&
                   (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) {
            // For the bytes C3 BC the low two bits of C3 give 0xC0 and the second byte adds 0x3C,
            // which makes 0xFC. Lead bytes C2 and C3 are enough, as they cover U+0080 to U+00FF.
            out += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F));
            ++i;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

std::string expandTableSource(std::string_view source, const TableSettings& settings)
{
    // Source line ends to LF.
    std::string text;
    text.reserve(source.size());
    for (size_t i = 0; i < source.size(); ++i) {
        if (source[i] == '\r' && i + 1 < source.size() && source[i + 1] == '\n') continue;
        text += source[i];
    }
    // The preamble up to the first line that starts with the key marker.
    size_t start = 0;
    while (start < text.size() && text.compare(start, kKeyMarker.size(), kKeyMarker) != 0) {
        const size_t nl = text.find('\n', start);
        start = nl == std::string::npos ? text.size() : nl + 1;
    }
    size_t end = text.size();
    if (end > start && text[end - 1] == '\n') --end;

    std::string out;
    out.reserve(end - start + 512);
    for (size_t i = start; i < end; ++i) {
        const char c = text[i];
        if (c == '\n') {
            if (text.compare(i + 1, kKeyMarker.size(), kKeyMarker) != 0) out += "\r\n";
        } else if (c == '\\' && i + 1 < end && (text[i + 1] == 'n' || text[i + 1] == 'r' || text[i + 1] == '\\')) {
            const char e = text[++i];
            // Pairs are taken from left to right, so two backslashes before an n give one
            // backslash and a plain n, not a line feed. A backslash before another character is
            // copied as it is.
            out += e == 'n' ? '\n' : e == 'r' ? '\r' : '\\';
        } else if (c == '$' && i + 1 < end && text[i + 1] == '{') {
            const size_t close = text.find('}', i + 2);
            const std::string_view name =
                close == std::string::npos || close >= end ? std::string_view() : std::string_view(text).substr(i + 2, close - i - 2);
            const std::string* value = name == "PUBLISHER_SITE" ? &settings.publisherSite
                                     : name == "PUBLISHER_URL"  ? &settings.publisherUrl
                                     : name == "CLIENT_URL"     ? &settings.clientUrl
                                                                : nullptr;
            if (value) {
                out += *value;
                // The loop's increment steps past the closing brace. The inserted value is not
                // scanned again, so a backslash or "${" in it stays untouched.
                i = close;
            } else {
                // Only the dollar sign is copied here; the rest of an unknown or unclosed
                // placeholder follows as ordinary characters in later rounds.
                out += c;
            }
        } else {
            out += c;
        }
    }
    return out;
}

TableSettings configuredTableSettings()
{
    const auto latin1 = [](const char* utf8) { return utf8ToLatin1(utf8).value_or(std::string(utf8)); };
    return {latin1(KRUGLAUF_PUBLISHER_SITE), latin1(KRUGLAUF_PUBLISHER_URL), latin1(KRUGLAUF_CLIENT_URL)};
}

std::string builtinTable(uint32_t language)
{
    if (language != Language::German && language != Language::English) return {};
    const auto data = findResource(ResourceType::StringTable, static_cast<int>(language));
    std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
    // Cut before the conversion, because one non-UTF-8 byte after the NUL would make the whole
    // table pass as Latin-1.
    bytes = bytes.substr(0, bytes.find('\0'));
    // The embedder stores Latin-1; a table that is still UTF-8 is converted here. Latin-1 German
    // text is practically never valid UTF-8, so the test cannot mistake one for the other.
    const std::string latin1 = utf8ToLatin1(bytes).value_or(std::string(bytes));
    return expandTableSource(latin1, configuredTableSettings());
}
