// Whether a typed text is an e-mail address, by the rule the score server applies to the
// addresses it is given.
#pragma once
#include <string_view>

// 3 to 64 characters: one '@' between a local part of ASCII letters, digits and
// !#$%&'*+/=?^_`{|}~.- (no dot at either end, no two dots in a row) and a domain of at least two
// dot-separated labels of letters, digits and inner hyphens, the last one two or more letters.
bool isMailAddress(std::string_view address);
