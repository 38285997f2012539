// Whole numbers on the tools' command lines and in key scripts: a number that is too large is
// told apart from text that is no number, so that the message can say which.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ShownText.h"

enum class WholeNumber { Ok, NotANumber, TooLarge };

inline WholeNumber ParseWholeNumber(std::string_view text, uint64_t max, uint64_t& value)
{
    value = 0;
    if (text.empty()) return WholeNumber::NotANumber;
    bool tooLarge = false;
    for (char c : text) {
        if (c < '0' || c > '9') return WholeNumber::NotANumber;
        if (!tooLarge) {
            value = value * 10 + uint64_t(c - '0');
            tooLarge = value > max;
        }
    }
    return tooLarge ? WholeNumber::TooLarge : WholeNumber::Ok;
}

// "<what> needs a whole number from <min> to <max>, got '<text>'" or "... is out of range".
inline std::string WholeNumberError(const std::string& what, WholeNumber fault, uint64_t min, uint64_t max,
                                    std::string_view text)
{
    const std::string range = "from " + std::to_string(min) + " to " + std::to_string(max);
    if (fault == WholeNumber::TooLarge)
        return what + " " + shownText(text) + " is out of range (" + range + ")";
    return what + " needs a whole number " + range + ", got '" + shownText(text) + "'";
}
