// Line by line through a text file's bytes, for the readers of our own text formats.
#pragma once
#include <string_view>

namespace textlines {

// Calls each(line) for every line of `text` (lines end at LF; a CR before it is dropped, and so is
// a last empty line). Stops at the first call that returns false and returns false then.
template <typename F>
bool forEach(std::string_view text, F each)
{
    size_t p = 0;
    while (p < text.size()) {
        size_t end = text.find('\n', p);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(p, end - p);
        p = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!each(line)) return false;
    }
    return true;
}

// A line of nothing but spaces and tabs, or one whose first other character is '#'.
inline bool blankOrComment(std::string_view line)
{
    size_t first = 0;
    while (first < line.size() && (line[first] == ' ' || line[first] == '\t')) ++first;
    return first == line.size() || line[first] == '#';
}

}  // namespace textlines
