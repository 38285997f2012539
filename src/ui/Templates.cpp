// Line parsers of the menu and dialog template resources.
#include "ui/Templates.h"

#include <set>
#include <string>
#include <vector>

#include "platform/TextLines.h"
#include "res/ResourceTable.h"

namespace {

// Turns the text of menu and dialog resources into template structures. Each parser hands a lambda
// to forEachLine, which splits the text into lines, drops blank and comment lines and tokenizes
// the rest, so the lambdas see token lists and keep their state in captured locals. A false from
// the lambda fails the whole parse; what can be judged only at the end of the text is checked
// after the loop. The loaders fetch a resource, cut it at its first zero byte and turn a failed
// parse into an empty menu or no dialog.
constexpr long kMaxCoordinate = 32767;

// The flag keeps a quoted "item" apart from the bare word item, so a caption cannot be taken for a
// keyword, number or style.
struct Token {
    bool quoted = false;
    std::string text;
};

// Splits one line into tokens; false for an unterminated quote or a bad escape.
bool tokenize(std::string_view line, std::vector<Token>& tokens)
{
    // forEachLine passes the same vector for every line, so the tokens of the previous line have
    // to go first.
    tokens.clear();
    size_t p = 0;
    while (p < line.size()) {
        const char c = line[p];
        if (c == ' ' || c == '\t') {
            ++p;
            continue;
        }
        Token t;
        if (c == '"') {
            t.quoted = true;
            ++p;
            bool closed = false;
            while (p < line.size()) {
                const char q = line[p++];
                if (q == '"') {
                    closed = true;
                    break;
                }
                if (q == '\\') {
                    // A backslash at the very end has nothing to escape; without this test the
                    // next read would run past the line.
                    if (p >= line.size()) return false;
                    const char e = line[p++];
                    if (e == '"' || e == '\\') t.text += e;
                    else if (e == 'n') t.text += '\n';
                    else return false;
                } else if (static_cast<unsigned char>(q) < 0x20 && q != '\t') {
                    // The cast in the condition matters where char is signed: Latin-1 bytes from
                    // 0x80 up would be negative there and be refused as control characters.
                    return false;
                } else {
                    t.text += q;
                }
            }
            if (!closed) return false;
            // A quoted text must be followed by a blank or the end of the line.
            if (p < line.size() && line[p] != ' ' && line[p] != '\t') return false;
        } else {
            while (p < line.size() && line[p] != ' ' && line[p] != '\t') {
                // A quote inside a bare word is an error, so a keyword written directly against
                // its caption is refused instead of becoming one token.
                if (line[p] == '"') return false;
                t.text += line[p++];
            }
        }
        tokens.push_back(std::move(t));
    }
    return true;
}

// Calls `each` with the tokens of every line that is not blank or a comment; stops at the first
// line `each` rejects.
template <typename F>
bool forEachLine(std::string_view text, F each)
{
    std::vector<Token> tokens;
    return textlines::forEach(text, [&](std::string_view line) {
        // The loaders cut their text at the first zero byte, so this affects only text given to a
        // parser directly. It comes before the comment test, so a zero byte in a comment line
        // fails too.
        if (line.find('\0') != std::string_view::npos) return false;
        if (textlines::blankOrComment(line)) return true;
        return tokenize(line, tokens) && each(tokens);
    });
}

// Takes one to six plain digits and leaves `out` alone on failure. The length limit keeps v at
// 999999 or less, so it cannot overflow; "0000080" fails for its seven characters although its
// value is small.
bool number(const Token& t, long min, long max, long& out)
{
    if (t.quoted || t.text.empty() || t.text.size() > 6) return false;
    long v = 0;
    for (const char c : t.text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v < min || v > max) return false;
    out = v;
    return true;
}

bool isWord(const Token& t, const char* word) { return !t.quoted && t.text == word; }

std::optional<DialogControl::Kind> controlKind(const Token& t)
{
    if (t.quoted) return std::nullopt;
    if (t.text == "button") return DialogControl::Kind::Button;
    if (t.text == "defbutton") return DialogControl::Kind::DefaultButton;
    if (t.text == "edit") return DialogControl::Kind::Edit;
    if (t.text == "groupbox") return DialogControl::Kind::GroupBox;
    if (t.text == "static") return DialogControl::Kind::Static;
    return std::nullopt;
}

// Zero means "not a style", and the dialog parser rejects the line on it.
unsigned styleBit(const Token& t)
{
    if (t.quoted) return 0;
    if (t.text == "multiline") return DialogControl::MultiLine;
    if (t.text == "readonly") return DialogControl::ReadOnly;
    if (t.text == "vscroll") return DialogControl::VScroll;
    if (t.text == "password") return DialogControl::Password;
    if (t.text == "autohscroll") return DialogControl::AutoHScroll;
    if (t.text == "border") return DialogControl::Border;
    if (t.text == "tabstop") return DialogControl::TabStop;
    return 0;
}

// The resource's text; a terminating zero, if the embedder added one, ends it.
std::string_view textOf(std::span<const uint8_t> data)
{
    std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    return text.substr(0, text.find('\0'));
}

}  // namespace

// Builds the tree line by line: an item goes to the open submenu if there is one, else to the last
// popup. So popup "Game", item 5 "New", top 7 "Help" gives two top-level entries, the first with
// id 0 and one item, the second with id 7.
bool parseMenuTemplate(std::string_view text, MenuTemplate& out)
{
    out.clear();
    bool popupOpen = false;    // the last top-level item is a popup that may take items
    bool submenuOpen = false;  // the popup's last item is a submenu that takes the items up to "end"
    const bool ok = forEachLine(text, [&](const std::vector<Token>& t) {
        if (t.size() == 2 && isWord(t[0], "popup") && t[1].quoted) {
            // popupOpen is tested before back() because it implies that `out` has an entry.
            if (submenuOpen || (popupOpen && out.back().items.empty())) return false;
            out.push_back(MenuItemTemplate{0, t[1].text, {}});
            popupOpen = true;
            return true;
        }
        if (t.size() == 2 && isWord(t[0], "submenu") && t[1].quoted) {
            // Submenus do not nest: a second one is refused until "end" closes the first.
            if (!popupOpen || submenuOpen) return false;
            out.back().items.push_back(MenuItemTemplate{0, t[1].text, {}});
            submenuOpen = true;
            return true;
        }
        if (t.size() == 1 && isWord(t[0], "end")) {
            // An open submenu is the last entry of the last popup, so both back() calls have an
            // element to return.
            if (!submenuOpen || out.back().items.back().items.empty()) return false;
            submenuOpen = false;
            return true;
        }
        long id = 0;
        // An item may end in the word "check": it can show a check mark.
        const bool check = t.size() == 4 && isWord(t[3], "check");
        if ((t.size() == 3 || check) && isWord(t[0], "item") && number(t[1], 1, 65535, id) && t[2].quoted) {
            if (!popupOpen) return false;
            std::vector<MenuItemTemplate>& items = submenuOpen ? out.back().items.back().items : out.back().items;
            items.push_back(MenuItemTemplate{static_cast<uint16_t>(id), t[2].text, {}, check});
            return true;
        }
        if (t.size() == 3 && isWord(t[0], "top") && number(t[1], 1, 65535, id) && t[2].quoted) {
            if (submenuOpen || (popupOpen && out.back().items.empty())) return false;
            out.push_back(MenuItemTemplate{static_cast<uint16_t>(id), t[2].text, {}});
            popupOpen = false;
            return true;
        }
        return false;
    });
    if (!ok || out.empty() || submenuOpen) return false;
    // An empty popup is otherwise noticed only when the next top-level entry starts, so the last
    // one is checked here.
    return !(popupOpen && out.back().items.empty());
}

// The dialog line has to come first because controls are checked against its size; the other lines
// may follow in any order.
bool parseDialogTemplate(std::string_view text, DialogTemplate& out)
{
    out = DialogTemplate{};
    bool header = false, title = false, font = false, sysmenu = false;
    std::set<int> ids;
    const bool ok = forEachLine(text, [&](const std::vector<Token>& t) {
        long a = 0, b = 0, c = 0, d = 0, id = 0;
        if (!header) {
            if (t.size() != 4 || !isWord(t[0], "dialog") || !number(t[1], 0, 65535, id) ||
                !number(t[2], 1, kMaxCoordinate, a) || !number(t[3], 1, kMaxCoordinate, b))
                return false;
            out.id = static_cast<int>(id);
            out.width = static_cast<int>(a);
            out.height = static_cast<int>(b);
            header = true;
            return true;
        }
        if (t.empty()) return false;
        if (isWord(t[0], "title")) {
            if (title || t.size() != 2 || !t[1].quoted) return false;
            out.title = t[1].text;
            return title = true;
        }
        if (isWord(t[0], "font")) {
            if (font || t.size() != 3 || !t[1].quoted || t[1].text.empty() || !number(t[2], 1, 72, a)) return false;
            out.fontName = t[1].text;
            out.fontSize = static_cast<int>(a);
            return font = true;
        }
        if (isWord(t[0], "sysmenu")) {
            if (sysmenu || t.size() != 1) return false;
            return out.systemMenu = sysmenu = true;
        }
        const auto kind = controlKind(t[0]);
        // Kind, id, four numbers and the text make seven tokens; styles stand between the sixth
        // number token and the text.
        if (!kind || t.size() < 7 || !t.back().quoted) return false;
        if (!number(t[1], 0, 65535, id) || !number(t[2], 0, kMaxCoordinate, a) || !number(t[3], 0, kMaxCoordinate, b) ||
            !number(t[4], 1, kMaxCoordinate, c) || !number(t[5], 1, kMaxCoordinate, d))
            return false;
        // A control may end exactly on the edge: x 150 with width 50 fits a dialog 200 wide. Each
        // sum is at most 65534.
        if (a + c > out.width || b + d > out.height) return false;
        if (!ids.insert(static_cast<int>(id)).second) return false;
        DialogControl control;
        control.id = static_cast<int>(id);
        control.kind = *kind;
        control.x = static_cast<int>(a);
        control.y = static_cast<int>(b);
        control.width = static_cast<int>(c);
        control.height = static_cast<int>(d);
        for (size_t i = 6; i + 1 < t.size(); ++i) {
            const unsigned bit = styleBit(t[i]);
            if (bit == 0) return false;
            control.style |= bit;
        }
        control.text = t.back().text;
        out.controls.push_back(std::move(control));
        return true;
    });
    // A text of nothing but blank and comment lines passes the loop, so the header is required
    // here.
    return ok && header;
}

// A failed parse can leave the entries before the bad line behind; clearing them gives the caller
// a whole menu or none. A parsed menu has at least one entry, so empty means failure.
MenuTemplate loadMenu(int id)
{
    MenuTemplate menu;
    if (!parseMenuTemplate(textOf(findResource(ResourceType::Menu, id)), menu)) menu.clear();
    return menu;
}

// The id on the dialog line has to equal the id asked for, so a text stored under the wrong number
// gives none instead of a different dialog.
std::optional<DialogTemplate> loadDialog(int id)
{
    DialogTemplate dialog;
    if (!parseDialogTemplate(textOf(findResource(ResourceType::Dialog, id)), dialog) || dialog.id != id)
        return std::nullopt;
    return dialog;
}
