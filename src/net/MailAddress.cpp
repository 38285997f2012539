// The e-mail address rule shared by the program and the score server.
#include "net/MailAddress.h"

namespace {
bool isAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Dots pass here; isMailAddress has already checked where they stand.
bool isLocalChar(char c)
{
    return isAlnum(c) || std::string_view("!#$%&'*+/=?^_`{|}~.-").find(c) != std::string_view::npos;
}

// `last` adds the stricter rule for the final label: two or more characters and no digits, so
// "c0m" is refused there but allowed earlier.
bool isLabel(std::string_view label, bool last)
{
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (char c : label)
        if (!isAlnum(c) && c != '-') return false;
    if (!last) return true;
    if (label.size() < 2) return false;
    for (char c : label)
        if (c >= '0' && c <= '9') return false;
    return true;
}
}  // namespace

bool isMailAddress(std::string_view a)
{
    if (a.size() < 3 || a.size() > 64) return false;
    const size_t at = a.find('@');
    // Refusing '@' at position 0 also ensures that `local` is not empty when front() and back()
    // are called.
    if (at == std::string_view::npos || at == 0 || a.find('@', at + 1) != std::string_view::npos) return false;
    const std::string_view local = a.substr(0, at), domain = a.substr(at + 1);
    if (local.front() == '.' || local.back() == '.' || local.find("..") != std::string_view::npos) return false;
    for (char c : local)
        if (!isLocalChar(c)) return false;
    // Without this a lone label such as "example" would pass the loop as the last one.
    if (domain.find('.') == std::string_view::npos) return false;
    // For "mail.example.org" this checks "mail" and "example" as inner labels, then "org" as the
    // last.
    for (size_t start = 0;;) {
        const size_t dot = domain.find('.', start);
        if (dot == std::string_view::npos) return isLabel(domain.substr(start), true);
        if (!isLabel(domain.substr(start, dot - start), false)) return false;
        start = dot + 1;
    }
}
