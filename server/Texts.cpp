// Filling values into a text.
#include "server/Texts.h"

#include <algorithm>

// Copies the text from left to right and puts the matching value in place of each {name}. A name
// that is not in `values` stays in the text with its braces, and a value is never searched for
// further names.
std::string fillIn(std::string_view text, std::initializer_list<std::pair<std::string_view, std::string_view>> values)
{
    std::string out;
    out.reserve(text.size() + 64);
    size_t p = 0;
    while (p < text.size()) {
        const size_t open = text.find('{', p);
        if (open == std::string_view::npos) break;
        const size_t close = text.find('}', open);
        // Without a closing brace nothing more can be a name; the rest is copied as it stands
        // after the loop.
        if (close == std::string_view::npos) break;
        const std::string_view name = text.substr(open + 1, close - open - 1);
        // If a name is given twice, the first value wins.
        const auto* found = std::find_if(values.begin(), values.end(), [&](const auto& v) { return v.first == name; });
        out += text.substr(p, open - p);
        if (found != values.end()) {
            out += found->second;
            p = close + 1;
        } else {
            // Copies only the brace, not the span up to '}', so that a name inside the span is
            // still found. In "{x {name}" the first lookup is for "x {name" and fails, and the
            // next one finds "name".
            out += '{';
            p = open + 1;
        }
    }
    out += text.substr(p);
    return out;
}
