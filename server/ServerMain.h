// The server program: its command line, the running server (store, mailer, HTTP) and the operator
// command that adds a member. main() only calls runServerMain.
#pragma once
#include <atomic>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "server/Http.h"
#include "server/HttpServer.h"
#include "server/Mailer.h"
#include "server/WebApp.h"

struct ServerOptions {
    std::string command;            // "" (serve), "add-member" or "backup"
    std::string host = "127.0.0.1";
    int port = 8080;
    std::string db;                 // file path or postgresql:// URL; "" = the default file
    size_t threads = 0;             // 0: one per processor, at least 4
    ServerSettings settings;
    MailSettings mail;
    std::string nickname;           // add-member
    std::string email;              // add-member
    std::string backupFile;         // backup
    bool help = false;
};

// The usage text of --help.
std::string usageText();
// Parses argv (without argv[0]) and the environment. False with a message on a bad command line.
bool parseServerOptions(const std::vector<std::string>& args, const std::function<const char*(const char*)>& env,
                        ServerOptions& options, std::string& error);
// $XDG_DATA_HOME/kruglauf-server/scores.db, else ~/.local/share/...
std::string defaultDatabasePath(const std::function<const char*(const char*)>& env);

// A server bound to its port, serving on the calling thread until stop().
class ServerHost {
public:
    ServerHost(ServerOptions options, WebApp::Log log, WebApp::Clock now = nullptr);
    ~ServerHost();
    // Opens and migrates the store, binds the port; false with a message otherwise.
    bool start(std::string& error);
    int port() const { return port_; }
    // Blocks until stop(); requests in flight are finished first.
    void serve();
    void stop();
    Store& store() { return *store_; }
    Mailer* mailer() { return mailer_.get(); }

private:
    ServerOptions options_;
    WebApp::Log log_;
    WebApp::Clock now_;
    std::unique_ptr<Store> store_;
    std::unique_ptr<Mailer> mailer_;
    std::unique_ptr<WebApp> app_;
    std::unique_ptr<http::Router> router_;
    std::unique_ptr<HttpServer> http_;
    int port_ = 0;
};

// Adds a member with the password read from `in` (one line); prints nothing of the password.
int addMember(const ServerOptions& options, std::istream& in, std::ostream& out, std::ostream& err);

// `verify FILE`: replays a recording; prints "score S level L frames F" and returns 0, or names
// what is wrong and returns 1 (2 for a wrong command line).
int verifyRecording(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The whole program; blocks SIGTERM and SIGINT and shuts down cleanly on either.
int runServerMain(int argc, char** argv);
