// The game's web page served at /play/ from a web root: which files are served with which type,
// what is never served, revalidation, the content policy, and the links that lead there.
#include <httplib.h>

#include <filesystem>
#include <fstream>

#include "ServerFixture.h"
#include "server/WebPlay.h"

namespace {
namespace fs = std::filesystem;

class PlayPagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        ASSERT_TRUE(db_.open(Backend::Sqlite, why)) << why;
        // The folder lies beside the database file, so a path climbing one level out of the web
        // root lands in the database's own directory. This needs a target that is a file path,
        // which is why SetUp opens SQLite.
        root_ = fs::path(db_.target).parent_path() / "page";
        fs::create_directories(root_ / "cmake");
        write("index.html", "<!DOCTYPE html><title>Kruglauf</title>");
        // The length is given because the bytes start with a zero; built from the literal alone,
        // the string would be empty.
        write("kruglauf.wasm", std::string("\0asm\1\0\0\0", 8));
        write("kruglauf.js", "var Module;");
        write("page.css", "body{}");
        write("soundfont.sf2", "RIFF");
        write("soundfont-licence.txt", "licence");
        // This file and the next two really exist on disk, so a 404 for them shows a refusal by
        // the server and not a missing file.
        write(".hidden.js", "secret");
        write("CMakeCache.md", "build paths");
        write("cmake/inner.js", "inner");
        ServerOptions options = testOptions(db_.target);
        options.settings.webRoot = root_.string();
        server_ = std::make_unique<RunningServer>(std::move(options));
        std::string error;
        ASSERT_TRUE(server_->start(error)) << error;
    }

    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // next step. It creates no folders: the subfolder of a name must exist already.
    void write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(root_ / name, std::ios::binary) << bytes;
    }

    httplib::Client web() { return httplib::Client("127.0.0.1", server_->port()); }

    TestDatabase db_;
    fs::path root_;
    std::unique_ptr<RunningServer> server_;
};

TEST_F(PlayPagesTest, ServesThePageFilesWithTheirTypesAndNothingElse)
{
    struct Case {
        const char* path;
        int status;
        const char* type;
        const char* cache;
    };
    // The sound font alone may be kept for a day (86400 seconds); the other served files must be
    // revalidated on each use. Rows answered with 404 carry null for type and cache.
    const Case cases[] = {
        {"/play/", 200, "text/html; charset=utf-8", "no-cache"},
        {"/play/index.html", 200, "text/html; charset=utf-8", "no-cache"},
        {"/play/kruglauf.wasm", 200, "application/wasm", "no-cache"},
        {"/play/kruglauf.js", 200, "text/javascript; charset=utf-8", "no-cache"},
        {"/play/page.css", 200, "text/css; charset=utf-8", "no-cache"},
        {"/play/soundfont.sf2", 200, "application/octet-stream", "public, max-age=86400"},
        {"/play/soundfont-licence.txt", 200, "text/plain; charset=utf-8", "no-cache"},
        {"/play/.hidden.js", 404, nullptr, nullptr},
        {"/play/CMakeCache.md", 404, nullptr, nullptr},
        {"/play/cmake/inner.js", 404, nullptr, nullptr},
        {"/play/../scores.db", 404, nullptr, nullptr},
        {"/play/%2e%2e/scores.db", 404, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        auto r = web().Get(c.path);
        // A request that fails in transport gives an empty result, which must not be dereferenced.
        ASSERT_TRUE(r) << c.path;
        EXPECT_EQ(r->status, c.status) << c.path;
        // Leaving here keeps the null pointers of the 404 rows out of the string comparisons
        // below.
        if (c.status != 200) continue;
        EXPECT_EQ(r->get_header_value("Content-Type"), c.type) << c.path;
        EXPECT_EQ(r->get_header_value("Cache-Control"), c.cache) << c.path;
        EXPECT_EQ(r->get_header_value("Content-Security-Policy"), kPlayContentPolicy) << c.path;
        EXPECT_EQ(r->get_header_value("X-Content-Type-Options"), "nosniff") << c.path;
    }
    // Comparing all eight bytes shows that the body is not cut at its first zero.
    auto wasm = web().Get("/play/kruglauf.wasm");
    ASSERT_TRUE(wasm);
    EXPECT_EQ(wasm->body, std::string("\0asm\1\0\0\0", 8));
}

TEST_F(PlayPagesTest, PlayLeadsToThePageFolderAndAnUnchangedFileIsNotSentAgain)
{
    // The client does not follow redirects by default, so the 301 itself is seen. The closing
    // slash matters because relative links in a page at /play would resolve against the root.
    auto r = web().Get("/play");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 301);
    EXPECT_EQ(r->get_header_value("Location"), "/play/");

    auto first = web().Get("/play/kruglauf.js");
    ASSERT_TRUE(first);
    const std::string tag = first->get_header_value("ETag");
    ASSERT_FALSE(tag.empty());
    // The tag goes back exactly as received, quotes included.
    auto again = web().Get("/play/kruglauf.js", httplib::Headers{{"If-None-Match", tag}});
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 304);
    EXPECT_TRUE(again->body.empty());
    // A well-formed tag that is not the file's must bring the whole file again.
    auto other = web().Get("/play/kruglauf.js", httplib::Headers{{"If-None-Match", "\"0000000000000000\""}});
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 200);
}

TEST_F(PlayPagesTest, TheStandingsLinkToThePage)
{
    auto r = web().Get("/");
    ASSERT_TRUE(r);
    EXPECT_NE(r->body.find("href=\"/play/\""), std::string::npos);
}

TEST(PlayOptions, AWebRootMustHoldThePage)
{
    const fs::path dir = fs::temp_directory_path() / ("kr-webroot-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    ServerOptions o;
    std::string error;
    // A lookup that finds nothing keeps the environment of the machine out of the result.
    const auto env = [](const char*) -> const char* { return nullptr; };
    // The folder is still empty here, so it is refused, and the message must name the option at
    // fault.
    EXPECT_FALSE(parseServerOptions({"--web-root", dir.string()}, env, o, error));
    EXPECT_NE(error.find("--web-root"), std::string::npos);
    std::ofstream(dir / "index.html") << "x";
    std::ofstream(dir / "kruglauf.wasm") << "x";
    // Cleared so that a message printed below belongs to the second call.
    error.clear();
    EXPECT_TRUE(parseServerOptions({"--web-root", dir.string()}, env, o, error)) << error;
    EXPECT_EQ(o.settings.webRoot, dir.string());
    fs::remove_all(dir);
}

}  // namespace

TEST_F(PlayPagesTest, ThePageLoadsOftenWhileTheRateLimitHoldsForPages)
{
    ServerOptions options = testOptions(db_.target);
    options.settings.webRoot = root_.string();
    // Three requests a minute is far below the twenty made next, so a page file counted against
    // the limit would soon answer 429.
    options.settings.ratePerMinute = 3;
    RunningServer limited(std::move(options));
    std::string error;
    ASSERT_TRUE(limited.start(error)) << error;
    httplib::Client client("127.0.0.1", limited.port());
    for (int i = 0; i < 20; ++i) {
        auto res = client.Get(i % 2 ? "/play/kruglauf.wasm" : "/play/");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200) << i;
    }
    // All three allowed requests are still there after the twenty page loads; the fourth is over
    // the limit. Page files are answered even then, and a missing one gets 404, not 429.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(client.Get("/")->status, 200) << i;
    EXPECT_EQ(client.Get("/")->status, 429);
    EXPECT_EQ(client.Get("/play/page.css")->status, 200);
    EXPECT_EQ(client.Get("/play/no-such-file.js")->status, 404);
}
