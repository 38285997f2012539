// The curl client over TLS against `openssl s_server` with a certificate authority made here: an
// https:// host is checked against the authority KRUGLAUF_CA_FILE names, and every certificate
// that does not check out ends the exchange before a byte of the request is sent.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <thread>

#include "platform/curl/CurlHttpClient.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;

// True when the shell command exits with 0. Its output is thrown away, so a failed step shows up
// as a failed assertion without openssl's own message.
bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// Two authorities, one of which signs a certificate for "localhost" (and only that name), served by
// s_server on a free port.
class TlsServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip leaves SetUp at once, but GoogleTest still calls TearDown, which then finds pid_
        // 0 and an empty dir.
        if (!run("command -v openssl")) GTEST_SKIP() << "openssl is not installed";
        for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) unsetenv(name);
        dir = fs::temp_directory_path() / ("kr-tls-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir);
        const std::string d = dir.string();
        const std::string key = "-newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes";
        ASSERT_TRUE(run("cd " + d + " && openssl req -x509 " + key + " -keyout ca.key -out ca.pem -days 2 -subj /CN=TestCA"));
        ASSERT_TRUE(run("cd " + d + " && openssl req -x509 " + key + " -keyout other.key -out other.pem -days 2 -subj /CN=Other"));
        ASSERT_TRUE(run("cd " + d + " && openssl req " + key + " -keyout srv.key -out srv.csr -subj /CN=localhost"));
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the next openssl command reads it.
        std::ofstream(dir / "ext") << "subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\n";
        ASSERT_TRUE(run("cd " + d + " && openssl x509 -req -in srv.csr -CA ca.pem -CAkey ca.key -CAcreateserial"
                        " -out srv.pem -days 2 -extfile ext"));
        const std::string out = (dir / "server.out").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's standard output goes to a file because the port it listens on is printed
        // there.
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const std::string cert = (dir / "srv.pem").string(), certKey = (dir / "srv.key").string();
        // Port 0 makes the system choose a free one, so parallel runs do not collide; -www makes
        // s_server answer requests with a status page.
        std::vector<std::string> args = {"openssl", "s_server", "-www", "-accept", "0", "-cert", cert, "-key", certKey};
        // These pointers refer to the strings in args, which must stay alive and unchanged until
        // the spawn call returns. The closing null marks the end of the list.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ASSERT_EQ(posix_spawnp(&pid_, "openssl", &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        // The greedy .* runs to the last colon of the line, so an address that has colons itself
        // still gives the port: "ACCEPT [::]:45123" yields 45123.
        const std::regex accept(R"(ACCEPT .*:(\d+))");
        // Up to 200 tries with 20 ms between them, so about four seconds at least before giving
        // up. The file is opened anew each time to see what the server has added.
        for (int i = 0; i < 200 && port == 0; ++i) {
            std::ifstream in(out);
            std::stringstream text;
            text << in.rdbuf();
            std::smatch m;
            const std::string s = text.str();
            if (std::regex_search(s, m, accept)) port = std::stoi(m[1]);
            else std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_NE(port, 0) << "s_server did not say where it listens";
    }
    void TearDown() override
    {
        // pid_ is still 0 if SetUp stopped before the spawn, and kill(0, ...) would signal the
        // test's own process group. waitpid() collects the child, so it is gone before its files
        // are deleted.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        unsetenv("KRUGLAUF_CA_FILE");
        // With an error_code, remove_all() reports a failure there instead of throwing out of
        // TearDown.
        std::error_code ignored;
        if (!dir.empty()) fs::remove_all(dir, ignored);
    }
    HttpClient::Response get(const std::string& host, const std::string& caFile)
    {
        // Set or removed on every call, so the authority of one case does not carry over to the
        // next.
        if (caFile.empty()) unsetenv("KRUGLAUF_CA_FILE");
        else setenv("KRUGLAUF_CA_FILE", caFile.c_str(), 1);
        HttpClient::Request request;
        request.host = host;
        return client.send(request);
    }

    fs::path dir;
    int port = 0;
    CurlHttpClient client{CurlHttpClient::Timeouts{2000, 4000}};

private:
    pid_t pid_ = 0;
};

TEST_F(TlsServer, AnHttpsHostTalksTlsWithTheNamedAuthority)
{
    const auto r = get("https://localhost:" + std::to_string(port), (dir / "ca.pem").string());
    ASSERT_EQ(r.error, HttpError::None) << r.errorText;
    EXPECT_EQ(r.httpStatus, 200);
    EXPECT_NE(r.body.find("TLS"), std::string::npos) << "s_server reports the session it had: " << r.body;
}

TEST_F(TlsServer, ACertificateThatDoesNotCheckOutIsAFailure)
{
    const std::string p = std::to_string(port);
    struct Case {
        const char* what;
        std::string host, caFile;
    };
    const std::vector<Case> cases = {
        {"the test authority is not in the system's store", "https://localhost:" + p, ""},
        {"signed by another authority", "https://localhost:" + p, (dir / "other.pem").string()},
        {"made out to another name", "https://127.0.0.1:" + p, (dir / "ca.pem").string()},
        {"the authority file is missing", "https://localhost:" + p, (dir / "missing.pem").string()},
        {"a bare host stays plain HTTP", "localhost:" + p, (dir / "ca.pem").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = get(c.host, c.caFile);
        EXPECT_NE(r.error, HttpError::None) << "status " << r.httpStatus;
        EXPECT_NE(r.error, 1);
        EXPECT_FALSE(r.errorText.empty());
        EXPECT_TRUE(r.body.empty());
    }
}
}  // namespace
