// The builder's escaping.
#include "server/Html.h"

#include "server/Text.h"

namespace html {

Html& Html::operator<<(std::string_view text)
{
    out_ += htmlEscape(text);
    return *this;
}

}  // namespace html
