// The game's web page, as `make web` wrote it: its files read once at start and served at /play/.
#pragma once
#include <string>
#include <vector>

struct WebFile {
    std::string name;          // as in the folder, e.g. "kruglauf.wasm"
    std::string type;          // its Content-Type
    std::string cacheControl;  // the page's own files are revalidated; the pinned third-party ones kept
    std::string etag;          // quoted, from the content
    std::string body;
};

// The folder holds the page (index.html and kruglauf.wasm).
bool isWebRoot(const std::string& dir);
// The folder's regular files with a name of [A-Za-z0-9._-] and a type the page uses; nothing
// below it (the build's own folders stay unseen) and nothing that is not a file of the page.
std::vector<WebFile> readWebRoot(const std::string& dir);

// What the page needs and no more: its own scripts (and the worklets, which count as scripts),
// WebAssembly compiled from them, its style sheet, fetches of its own files and the score form.
inline constexpr const char* kPlayContentPolicy =
    "default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; img-src 'self'; "
    "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
