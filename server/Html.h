// Building HTML so that forgetting to escape cannot happen: everything appended is escaped except
// markup written as a literal with the _html suffix and another Html already built.
//
//     Html h;
//     h << "<h1>"_html << nickname << "</h1>"_html;   // nickname escaped
#pragma once
#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>

namespace html {

// Markup from the program's own source; made only by the _html literal.
class Markup {
public:
    std::string_view text() const { return text_; }

private:
    constexpr explicit Markup(std::string_view text) : text_(text) {}
    friend constexpr Markup operator""_html(const char* text, size_t size);
    std::string_view text_;
};

constexpr Markup operator""_html(const char* text, size_t size) { return Markup(std::string_view(text, size)); }

class Html {
public:
    Html() = default;
    Html(Markup m) : out_(m.text()) {}  // NOLINT: a literal piece of markup is HTML

    Html& operator<<(Markup m)
    {
        out_ += m.text();
        return *this;
    }
    Html& operator<<(const Html& other)
    {
        out_ += other.out_;
        return *this;
    }
    // Text: escaped for element content and double-quoted attribute values alike.
    Html& operator<<(std::string_view text);
    template <std::integral N>
        requires(!std::same_as<N, char> && !std::same_as<N, bool>)
    Html& operator<<(N number)
    {
        out_ += std::to_string(number);
        return *this;
    }

    const std::string& str() const { return out_; }
    bool empty() const { return out_.empty(); }

private:
    std::string out_;
};

}  // namespace html

using html::operator""_html;
