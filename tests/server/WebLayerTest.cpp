// The web layer's own parts: the escaping builder, the text tables, filling in mail texts, the
// form decoding and the router with its middleware.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "server/Html.h"
#include "server/Http.h"
#include "server/Text.h"
#include "server/Texts.h"

// Checks the web layer in memory, with no socket: HTML is built into strings, the two language
// tables are compared entry by entry, form text is decoded into fields, and hand-made requests are
// sent through a router. The router test keeps a shared list of names to which middleware and
// handlers add themselves, which makes the order of the calls visible.
TEST(WebHtml, EscapesEverythingButMarkedMarkup)
{
    const std::string hostile = "<script>\"x\" & 'y'</script>";
    html::Html inner;
    // Only the literals with the _html mark go in as markup; the string between them is escaped at
    // this point. The nested case below relies on that, because a second pass would turn "&lt;"
    // into "&amp;lt;".
    inner << "<b>"_html << hostile << "</b>"_html;
    const Text fromTable = "Tom & <Jerry>";
    const struct {
        const char* what;
        html::Html built;
        std::string expected;
    } cases[] = {
        {"a string value", html::Html() << hostile, "&lt;script&gt;&quot;x&quot; &amp; &#39;y&#39;&lt;/script&gt;"},
        {"a literal without the mark", html::Html() << "<i>", "&lt;i&gt;"},
        {"marked markup", html::Html() << "<i>"_html, "<i>"},
        {"a table text", html::Html() << fromTable, "Tom &amp; &lt;Jerry&gt;"},
        {"an Html inside another is not escaped twice", html::Html() << "<p>"_html << inner << "</p>"_html,
         "<p><b>&lt;script&gt;&quot;x&quot; &amp; &#39;y&#39;&lt;/script&gt;</b></p>"},
        {"numbers", html::Html() << 42 << " "_html << int64_t{-7}, "42 -7"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.built.str(), c.expected) << c.what;
}

namespace {
// A table's texts in declaration order: a Texts holds nothing but Text members.
std::vector<std::string> textsOf(const Texts& t)
{
    // The copy below treats the table as an array of Text, so its size must be a whole number of
    // them.
    static_assert(sizeof(Texts) % sizeof(Text) == 0);
    std::vector<Text> all(sizeof(Texts) / sizeof(Text), Text(""));
    std::memcpy(static_cast<void*>(all.data()), &t, sizeof(Texts));
    std::vector<std::string> out;
    // A null pointer becomes an empty string, since std::string cannot be built from null; the
    // test then reports it as an empty text.
    for (const Text& x : all) out.emplace_back(x.text ? x.text : "");
    return out;
}

// Collects the names between braces as a set, so a translation may reorder or repeat them. The
// search goes on one character after each opening brace, not after the closing one: "{a{b}" gives
// "a{b" and "b".
std::set<std::string> placeholders(const std::string& text)
{
    std::set<std::string> names;
    for (size_t open = text.find('{'); open != std::string::npos; open = text.find('{', open + 1)) {
        const size_t close = text.find('}', open);
        if (close != std::string::npos) names.insert(text.substr(open + 1, close - open - 1));
    }
    return names;
}
}  // namespace

TEST(WebTexts, BothLanguagesHaveEveryTextWithTheSamePlaceholders)
{
    // Both lists follow the declaration order of the same struct, so equal indexes mean the same
    // text in two languages.
    const auto en = textsOf(kEnglishTexts), de = textsOf(kGermanTexts);
    ASSERT_EQ(en.size(), de.size());
    size_t differing = 0;
    for (size_t i = 0; i < en.size(); ++i) {
        EXPECT_FALSE(en[i].empty()) << "English text " << i;
        EXPECT_FALSE(de[i].empty()) << "German text " << i << " (English: " << en[i] << ")";
        EXPECT_TRUE(isValidUtf8(de[i])) << de[i];
        EXPECT_EQ(placeholders(en[i]), placeholders(de[i])) << en[i] << " / " << de[i];
        differing += en[i] != de[i];
    }
    // A table copied over the other would still be complete; most texts differ between languages.
    EXPECT_GT(differing, en.size() * 3 / 4);
}

TEST(WebTexts, FillInReplacesNamesOnce)
{
    // Every name given is replaced wherever it occurs, while an unknown name or a brace that is
    // not closed stays as written. The value "Anna {link}" holds a known name itself, to show that
    // inserted text is left alone.
    const struct {
        const char* text;
        std::string expected;
    } cases[] = {
        {"Hello {nickname}, see {link}", "Hello Anna {link}, see http://x/"},  // a value is not searched again
        {"{from} and {from}", "Anna {link} and Anna {link}"},
        {"an {unknown} name stays", "an {unknown} name stays"},
        {"open { brace", "open { brace"},
        {"{link", "{link"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fillIn(c.text, {{"nickname", "Anna {link}"}, {"from", "Anna {link}"}, {"link", "http://x/"}}),
                  c.expected)
            << c.text;
}

TEST(WebHttp, DecodesUrlEncodedFields)
{
    // Malformed escapes stay as they are: "%zz", "%4" and a lone "%" come through unchanged. Empty
    // pieces between ampersands are dropped, but "=v" is kept as a field with an empty name, and
    // "flag" gets an empty value. The "%00" row gives its length explicitly, because a string
    // built from the bare literal would end at the zero byte.
    const struct {
        const char* text;
        http::Fields expected;
    } cases[] = {
        {"a=1&b=x+y%21", {{"a", "1"}, {"b", "x y!"}}},
        {"mail=anna%40example.org", {{"mail", "anna@example.org"}}},
        {"bad=%zz%4&end=%", {{"bad", "%zz%4"}, {"end", "%"}}},
        {"&&flag&=v&k=", {{"flag", ""}, {"", "v"}, {"k", ""}}},
        {"n=%00x", {{"n", std::string("\0x", 2)}}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(http::parseUrlEncoded(c.text), c.expected) << c.text;
    // With false a plus sign stays a plus instead of becoming a blank; percent escapes are still
    // decoded.
    EXPECT_EQ(http::urlDecode("a+b%2B", false), "a+b+");
}

TEST(WebHttp, RequestLooksUpHeadersAnyCaseAndCookiesByName)
{
    http::Request req;
    // The cookies are separated once with a blank after the semicolon and once without; both forms
    // must be split.
    req.headers = {{"cookie", "kruglauf_lang=de; kruglauf_session=abc;x=1"}, {"Accept-Language", "de"}};
    req.params = {{"a", "1"}, {"a", "2"}};
    EXPECT_EQ(req.header("COOKIE"), "kruglauf_lang=de; kruglauf_session=abc;x=1");
    EXPECT_EQ(req.cookie("kruglauf_session"), "abc");
    EXPECT_EQ(req.cookie("x"), "1");
    // A cookie's whole name has to match; the beginning of "kruglauf_lang" is not enough.
    EXPECT_EQ(req.cookie("kruglauf"), "");
    // Of several values under one name, the first is returned.
    EXPECT_EQ(req.param("a"), "1");
    EXPECT_TRUE(req.has("a"));
    EXPECT_FALSE(req.has("b"));
}

TEST(WebHttp, RouterMatchesMethodAndPathThroughItsMiddleware)
{
    http::Router router;
    std::vector<std::string> order;
    // Middleware runs in the order of the use() calls, each calling next() to go on. The note is
    // written after next() returns, because the route is known only once the router has matched
    // the path.
    router.use([&](http::Request& req, http::Response& res, const http::Next& next) {
        order.push_back("outer");
        next();
        res.note = "seen " + req.route;
    });
    router.use([&](http::Request& req, http::Response& res, const http::Next& next) {
        order.push_back("inner");
        // Returning without next() ends the chain here: no route runs, and the answer goes back
        // out through the outer middleware.
        if (req.param("block") == "1") {
            res.status = 429;
            return;
        }
        next();
    });
    router.get("/page", [&](const http::Request& req, http::Response& res) {
        order.push_back("page " + req.client);
        res.setContent("page", "text/plain");
    });
    router.post("/form", [](const http::Request&, http::Response& res) { res.setContent("form", "text/plain"); });
    // Gives a body to the router's own errors, 404 and 413 below. The 429 set by the middleware
    // keeps its empty body.
    router.setErrorPage([](const http::Request&, http::Response& res) {
        res.setContent("error " + std::to_string(res.status), "text/plain");
    });

    const auto answer = [&](const std::string& method, const std::string& path, http::Fields params = {}) {
        http::Request req;
        req.method = method;
        req.path = path;
        // Only the peer is filled in, yet the page handler reads the same address from req.client,
        // so the router must carry it over.
        req.peer = "192.0.2.1";
        req.params = std::move(params);
        return router.dispatch(req);
    };
    const struct {
        const char* what;
        http::Response res;
        int status;
        const char* body;
    } cases[] = {
        {"GET of a GET route", answer("GET", "/page"), 200, "page"},
        {"HEAD answered as GET", answer("HEAD", "/page"), 200, "page"},
        {"POST of a POST route", answer("POST", "/form"), 200, "form"},
        {"wrong method", answer("GET", "/form"), 404, "error 404"},
        {"unknown path", answer("GET", "/page/"), 404, "error 404"},
        {"middleware answers by itself", answer("GET", "/page", {{"block", "1"}}), 429, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.res.status, c.status) << c.what;
        EXPECT_EQ(c.res.body, c.body) << c.what;
    }
    // These indexes refer to rows of the table above: 0 is the GET that matched, 3 the wrong
    // method, which leaves the route empty. Adding rows before them shifts both.
    EXPECT_EQ(cases[0].res.note, "seen /page");
    EXPECT_EQ(cases[3].res.note, "seen ");

    // The requests in the table ran while it was being initialised and have already filled the
    // list.
    order.clear();
    answer("GET", "/page");
    EXPECT_EQ(order, (std::vector<std::string>{"outer", "inner", "page 192.0.2.1"}));

    // This method and path do have a route, but fail() must answer with the error page and not run
    // it.
    http::Request refused;
    refused.method = "POST";
    refused.path = "/form";
    const http::Response tooLarge = router.fail(refused, 413);
    EXPECT_EQ(tooLarge.status, 413);
    EXPECT_EQ(tooLarge.body, "error 413");
    EXPECT_EQ(tooLarge.note, "seen ");  // through the middleware, no route
}
