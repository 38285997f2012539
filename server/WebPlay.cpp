// The game in the browser: the built page served from memory at /play/, with its types, validators
// and a content policy of its own.
#include "server/WebPlay.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sodium.h>

#include "server/WebApp.h"
#include "server/WebRoutes.h"

namespace {

// One row of the table that decides both what is served and how it is labelled: readWebRoot skips
// a file whose name ends in none of these suffixes.
struct Kind {
    const char* suffix;
    const char* type;
};
constexpr Kind kKinds[] = {
    {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"}, {".wasm", "application/wasm"},
    {".css", "text/css; charset=utf-8"},   {".sf2", "application/octet-stream"},      {".txt", "text/plain; charset=utf-8"},
    {".png", "image/png"},
};

bool endsWith(const std::string& s, const char* suffix)
{
    const std::string_view t(suffix);
    // The size test comes first so that the subtraction cannot wrap around. It is strict, so a
    // name that is nothing but the suffix does not match.
    return s.size() > t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

bool plainName(const std::string& name)
{
    // Refusing a leading dot drops the entries "." and ".." along with hidden files.
    if (name.empty() || name[0] == '.' || name.size() > 64) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
    });
}

bool regularFile(const std::string& path)
{
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file counts as one; a path that cannot
    // be examined counts as none.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The synthesizer and the soundfont are pinned and large: a day in the cache. The page's own
// files change with every build under the same names, so the browser asks again each time (a
// 304 when nothing changed).
std::string cacheControlOf(const std::string& name)
{
    // rfind with position 0 can match only at the start, so it is a prefix test. "kruglauf.wasm"
    // meets none of the three conditions and gets "no-cache".
    const bool pinned = endsWith(name, ".sf2") || name.rfind("libfluidsynth-", 0) == 0 || name.rfind("js-synthesizer", 0) == 0;
    return pinned ? "public, max-age=86400" : "no-cache";
}

void addSecurityHeaders(http::Response& res)
{
    res.setHeader("X-Content-Type-Options", "nosniff");
    res.setHeader("Referrer-Policy", "no-referrer");
    res.setHeader("X-Frame-Options", "DENY");
    res.setHeader("Content-Security-Policy", kPlayContentPolicy);
}

// The headers are set before the tag is compared, so a 304 carries the same policy, cache rule and
// tag as the full answer.
void serve(const WebFile& f, const http::Request& req, http::Response& res)
{
    addSecurityHeaders(res);
    res.setHeader("Cache-Control", f.cacheControl);
    res.setHeader("ETag", f.etag);
    // The whole header must equal the quoted tag; any other value gets the full body.
    if (req.header("If-None-Match") == f.etag) {
        res.status = 304;
        res.setContent("", "");
        return;
    }
    res.setContent(f.body, f.type);
}

}  // namespace

bool isWebRoot(const std::string& dir)
{
    // Without the test for empty, "" would look for /index.html at the root of the file system.
    return !dir.empty() && regularFile(dir + "/index.html") && regularFile(dir + "/kruglauf.wasm");
}

std::vector<WebFile> readWebRoot(const std::string& dir)
{
    std::vector<WebFile> files;
    // The folder is closed on every way out; one that cannot be opened gives an empty list.
    std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
    if (!d) return files;
    while (const dirent* e = ::readdir(d.get())) {
        const std::string name = e->d_name;
        if (!plainName(name)) continue;
        const Kind* kind = std::find_if(std::begin(kKinds), std::end(kKinds), [&](const Kind& k) { return endsWith(name, k.suffix); });
        if (kind == std::end(kKinds) || !regularFile(dir + "/" + name)) continue;
        std::ifstream in(dir + "/" + name, std::ios::binary);
        std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A file that could not be opened has its fail bit set and is left out, not served empty.
        if (!in.good() && !in.eof()) continue;
        unsigned char digest[crypto_hash_sha256_BYTES];
        crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(body.data()), body.size());
        // Eight digest bytes make 16 hex digits; with two quotes and the terminating zero that is
        // 19 of the 24 bytes.
        char tag[24];
        std::snprintf(tag, sizeof tag, "\"%02x%02x%02x%02x%02x%02x%02x%02x\"", digest[0], digest[1], digest[2], digest[3],
                      digest[4], digest[5], digest[6], digest[7]);
        files.push_back(WebFile{name, kind->type, cacheControlOf(name), tag, std::move(body)});
    }
    // readdir promises no order, so sorting keeps the list the same from run to run.
    std::sort(files.begin(), files.end(), [](const WebFile& a, const WebFile& b) { return a.name < b.name; });
    return files;
}

void installPlayRoutes(WebRoutes& routes)
{
    const std::string& root = routes.ctx.settings.webRoot;
    if (root.empty()) return;
    // Read once here: a file changed on disk is not served until the routes are installed anew.
    auto files = std::make_shared<const std::vector<WebFile>>(readWebRoot(root));
    // The page's files are named relative to it, so it lives at /play/ and /play leads there.
    routes.raw("GET", "/play", [](const http::Request&, http::Response& res) {
        addSecurityHeaders(res);
        res.status = 301;
        res.setHeader("Location", "/play/");
        res.setContent("", "text/plain");
    });
    for (const WebFile& f : *files) {
        // Each handler holds a share of the list, which keeps its reference `f` valid after this
        // function returns; the list is const, so its elements never move.
        auto handler = [files, &f](const http::Request& req, http::Response& res) { serve(f, req, res); };
        routes.raw("GET", "/play/" + f.name, handler);
        if (f.name == "index.html") routes.raw("GET", "/play/", handler);
    }
}
