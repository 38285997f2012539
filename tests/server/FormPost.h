// Posting a web form as a browser that was shown its page: the form cookie and the same token in
// the form's hidden field. The token is any well-formed one, as the server keeps none.
#pragma once
#include <httplib.h>

#include <string>

inline const std::string kFormToken = std::string(32, 'a') + std::string(32, '7');

// `headers` with the form cookie added to (or as) the Cookie header.
inline httplib::Headers formHeaders(httplib::Headers headers = {})
{
    const std::string cookie = "kruglauf_form=" + kFormToken;
    auto it = headers.find("Cookie");
    if (it == headers.end())
        headers.emplace("Cookie", cookie);
    else
        it->second += "; " + cookie;
    return headers;
}

inline httplib::Params formFields(httplib::Params fields)
{
    fields.emplace("form_token", kFormToken);
    return fields;
}

// An urlencoded body with the token field appended.
inline std::string formBody(const std::string& body)
{
    return body + (body.empty() ? "" : "&") + "form_token=" + kFormToken;
}
