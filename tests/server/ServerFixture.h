// Shared test support: a store on SQLite (a temporary file) or on a fresh database of the test
// PostgreSQL cluster, and a real server on a free loopback port with its log captured.
#pragma once
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "server/Mailer.h"
#include "server/Passwords.h"
#include "server/ServerMain.h"

enum class Backend { Sqlite, Postgres };

inline std::string backendName(const ::testing::TestParamInfo<Backend>& info)
{
    return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
}

// A database of its own in the test cluster, dropped again at the end.
class PgTestDatabase {
public:
    // Empty `conninfo` with `why` set when the cluster is not there.
    bool create(std::string& why)
    {
        std::ifstream status(KR_PG_STATUS_FILE);
        std::string word, socketDir;
        status >> word >> socketDir;
        if (word != "ready") {
            std::string rest;
            std::getline(status, rest);
            why = "PostgreSQL test cluster not running (" + (word.empty() ? std::string("no status file") : word + rest) +
                  "); ctest starts it with tests/server/pg_cluster.sh";
            return false;
        }
        admin_ = "host=" + socketDir + " user=kruglauf dbname=postgres";
        std::random_device rd;
        name_ = "kr_test_" + std::to_string(rd()) + "_" + std::to_string(rd());
        if (!run("CREATE DATABASE " + name_, why)) return false;
        conninfo = "host=" + socketDir + " user=kruglauf dbname=" + name_;
        return true;
    }
    ~PgTestDatabase()
    {
        std::string ignored;
        if (!conninfo.empty()) run("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)", ignored);
    }

    std::string conninfo;

private:
    bool run(const std::string& sql, std::string& why)
    {
        PGconn* c = PQconnectdb(admin_.c_str());
        bool ok = PQstatus(c) == CONNECTION_OK;
        if (ok) {
            PGresult* r = PQexec(c, sql.c_str());
            ok = PQresultStatus(r) == PGRES_COMMAND_OK;
            if (!ok) why = PQerrorMessage(c);
            PQclear(r);
        } else {
            why = std::string("cannot reach the PostgreSQL test cluster: ") + PQerrorMessage(c);
        }
        PQfinish(c);
        return ok;
    }
    std::string admin_, name_;
};

// The database target of one test: a file path or a connection string.
class TestDatabase {
public:
    // False (with `why`) when the back end cannot be had here.
    bool open(Backend backend, std::string& why)
    {
        if (backend == Backend::Postgres) {
            if (!pg_.create(why)) return false;
            target = pg_.conninfo;
            return true;
        }
        dir_ = std::filesystem::temp_directory_path() /
               ("kr-server-test-" + std::to_string(std::random_device{}()) + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        target = (dir_ / "scores.db").string();
        return true;
    }
    ~TestDatabase()
    {
        std::error_code ignored;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
    }
    std::string target;

private:
    PgTestDatabase pg_;
    std::filesystem::path dir_;
};

// Options for a fast test server: cheap password hashes, no rate limit, a free port.
inline ServerOptions testOptions(const std::string& db)
{
    ServerOptions o;
    std::string error;
    parseServerOptions({}, [](const char*) -> const char* { return nullptr; }, o, error);
    o.db = db;
    o.port = 0;
    o.threads = 8;
    o.settings.ratePerMinute = 0;
    o.settings.acceptUnverified = true;  // the pages' tests register scores without their games
    o.settings.connectionsPerAddress = 64;  // every client of the tests is 127.0.0.1
    o.settings.hash = HashLimits{1, size_t{8} << 20};
    o.settings.publisherUrl = "http://publisher.test/";
    o.settings.clientUrl = "http://client.test/download";
    return o;
}

// A real server on its own thread.
class RunningServer {
public:
    explicit RunningServer(ServerOptions options, WebApp::Clock now = nullptr)
        : host_(std::move(options), [this](const std::string& line) {
              std::lock_guard<std::mutex> lock(mutex_);
              log_.push_back(line);
          }, std::move(now))
    {
    }
    ~RunningServer() { stop(); }

    bool start(std::string& error)
    {
        if (!host_.start(error)) return false;
        thread_ = std::thread([this] { host_.serve(); });
        return true;
    }
    void stop()
    {
        host_.stop();
        if (thread_.joinable()) thread_.join();
    }
    int port() const { return host_.port(); }
    std::string hostPort() const { return "127.0.0.1:" + std::to_string(port()); }
    Store& store() { return host_.store(); }
    ServerHost& host() { return host_; }
    std::vector<std::string> log()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return log_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> log_;
    ServerHost host_;
    std::thread thread_;
};

// The address link of the newest unsent confirmation mail to `address`, as the mailer makes it
// when it sends the mail (which is then marked sent); "" when none waits.
inline std::string sentAddressToken(Store& store, const std::string& address, int64_t now)
{
    const auto box = store.outbox(10000);
    for (auto it = box.rbegin(); it != box.rend(); ++it) {
        if (it->sent || it->kind != "confirm" || it->recipient != address) continue;
        // The member the link is for: the sign-up's own, or whoever changes to this address.
        int64_t member = 0;
        auto c = store.pool().lease();
        const auto r = c->exec("SELECT link_member FROM outbox WHERE id = ?1", {it->id});
        if (!r.rows.empty()) member = r.rows[0].integer(0);
        Mailer mailer(store, MailSettings{}, [now] { return now; }, [](const std::string&) {});
        const std::string body = mailer.bodyToSend(OutgoingMail{it->id, it->recipient, it->subject, it->body, 1, it->kind, member}, now);
        store.markMailSent(it->id, now);
        const size_t at = body.find("/confirm?token=");
        return at == std::string::npos ? "" : body.substr(at + 15, 64);
    }
    return "";
}

// Confirms `address` through the link of its confirmation mail, as its owner would.
inline bool confirmAddress(Store& store, const std::string& address, int64_t now)
{
    const std::string token = sentAddressToken(store, address, now);
    return !token.empty() && store.takeAddressLink(tokenHash(token), now) != Store::ConfirmResult::NoLink;
}

