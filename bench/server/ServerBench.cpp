// Score server throughput: registrations per second with N concurrent clients on SQLite and on
// PostgreSQL beside the bound the password hash sets (usable cores / time of one hash), with the
// median and 99th-percentile latency; standings page requests per second; one hash on its own;
// a registration's commit on SQLite at the durable sync setting beside the cheaper one;
// registrations while 300 connections trickle a request head and 500 keep idle, from 250
// addresses other than the players'; registrations each followed by the proof of its game beside
// the same registrations without proofs.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include "server/Boards.h"
#include "server/Passwords.h"
#include "game/Recording.h"
#include "server/PostedReport.h"
#include "server/Proofs.h"
#include "server/ServerMain.h"

namespace {
using Clock = std::chrono::steady_clock;

// The affinity mask counts before the machine's size: a run confined to 2 of 8 processors gets 2,
// which keeps the computed bound honest. The hardware count is used only when the mask cannot be
// read.
int usableCores()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return static_cast<int>(std::thread::hardware_concurrency());
    return CPU_COUNT(&set);
}

// Seconds of one Argon2id verification at the server's default limits (the median of seven).
double hashSeconds()
{
    // Measured on the first call and kept, so later benchmarks compare against the same figure
    // without hashing again.
    static const double seconds = [] {
        initCrypto();
        PasswordHasher hasher;
        const std::string hash = *hasher.hash("geheim12");
        std::vector<double> t;
        for (int i = 0; i < 7; ++i) {
            const auto a = Clock::now();
            benchmark::DoNotOptimize(hasher.verify(hash, "geheim12"));
            t.push_back(std::chrono::duration<double>(Clock::now() - a).count());
        }
        std::sort(t.begin(), t.end());
        // The middle of seven sorted times, which one slow run cannot shift.
        return t[3];
    }();
    return seconds;
}

// The PostgreSQL cluster of the tests, started once for the whole run; empty when it cannot start.
std::string postgresSocketDir()
{
    // The result is kept even when it is empty, so after one failed start every PostgreSQL
    // benchmark is skipped without trying again.
    static const std::string dir = [] {
        const std::string start = std::string(KR_PG_CLUSTER_SCRIPT) + " start " + KR_PG_STATE + " >/dev/null 2>&1";
        if (std::system(start.c_str()) != 0) return std::string();
        std::ifstream status(std::string(KR_PG_STATE) + "/status");
        std::string word, socket;
        // The first word of the status file tells whether the cluster is up, the second is its
        // socket directory.
        status >> word >> socket;
        if (word != "ready") return std::string();
        // Registered only after a successful start, and run at process exit, because each
        // benchmark still needs the cluster to drop its own database.
        std::atexit([] {
            const std::string stop = std::string(KR_PG_CLUSTER_SCRIPT) + " stop " + KR_PG_STATE + " >/dev/null 2>&1";
            if (std::system(stop.c_str()) != 0) std::fprintf(stderr, "could not stop the PostgreSQL cluster\n");
        });
        return socket;
    }();
    return dir;
}

enum class Backend { Sqlite, Postgres };

// A fresh database for one benchmark: a file, or a new database in the cluster.
struct BenchDatabase {
    // `target` is the string handed to openDatabase. `dir` is filled only for SQLite and `pgName`
    // only for PostgreSQL, and the destructor decides by them what to remove.
    std::string target;
    std::filesystem::path dir;
    std::string pgAdmin, pgName;

    // On false, `why` holds the text with which the benchmark reports itself skipped. For SQLite
    // only the directory is made here, not the database file.
    bool open(Backend b, std::string& why)
    {
        std::random_device rd;
        if (b == Backend::Sqlite) {
            dir = std::filesystem::temp_directory_path() / ("kr-bench-" + std::to_string(rd()));
            std::filesystem::create_directories(dir);
            target = (dir / "scores.db").string();
            return true;
        }
        const std::string socket = postgresSocketDir();
        if (socket.empty()) return why = "PostgreSQL cluster cannot start here", false;
        pgName = "kr_bench_" + std::to_string(rd());
        // The administrative connection goes to the `postgres` database, since PostgreSQL cannot
        // drop a database from a session that is connected to it.
        pgAdmin = "host=" + socket + " user=kruglauf dbname=postgres";
        auto admin = openDatabase(pgAdmin)->connect();
        admin->exec("CREATE DATABASE " + pgName);
        target = "host=" + socket + " user=kruglauf dbname=" + pgName;
        return true;
    }
    // The benchmarks declare their database before their server, so the server is destroyed first
    // and has stopped by the time the files or the database go. FORCE ends sessions that are still
    // connected.
    ~BenchDatabase()
    {
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor.
        std::error_code ignored;
        if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
        if (!pgName.empty()) openDatabase(pgAdmin)->connect()->exec("DROP DATABASE " + pgName + " WITH (FORCE)");
    }
};

// Runs a real server inside the benchmark process, with its log messages dropped. start() reports
// failure on the caller's thread, and only the serving loop moves to a thread of its own.
struct Server {
    ServerHost host;
    std::thread thread;
    explicit Server(ServerOptions o) : host(std::move(o), [](const std::string&) {}) {}
    bool start(std::string& error)
    {
        // After a failed start there is no thread, which is why the destructor asks joinable()
        // first.
        if (!host.start(error)) return false;
        thread = std::thread([this] { host.serve(); });
        return true;
    }
    ~Server()
    {
        // The stop has to come before the join, because the thread returns only when serve() does.
        host.stop();
        if (thread.joinable()) thread.join();
    }
};

// Builds default settings from an empty argument list and an environment lookup that finds
// nothing, so variables set on the machine cannot change a measurement.
ServerOptions options(const std::string& db)
{
    ServerOptions o;
    std::string error;
    parseServerOptions({}, [](const char*) -> const char* { return nullptr; }, o, error);
    o.db = db;
    // Port 0 lets the system pick a free port. Clients ask host.port() for it after the start.
    o.port = 0;
    o.settings.ratePerMinute = 0;  // every client comes from 127.0.0.1
    // Above the 32 clients of the largest run, which all share one address.
    o.settings.connectionsPerAddress = 64;
    return o;
}

// Sorts its own copy, so the caller's order stays. The index is p times the count, rounded down
// and capped: of 64 values, 0.50 picks index 32, 0.99 picks index 63, and 1.0 is capped to 63, the
// maximum. No values give 0.
double percentile(std::vector<double> v, double p)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

// Verifications per second with `threads` threads hashing and nothing else: the bound the hash
// sets on this machine as it is loaded right now, beside the nominal cores / time of one hash.
double parallelHashesPerSecond(int threads, const HashLimits& limits)
{
    PasswordHasher hasher(limits);
    const std::string hash = *hasher.hash("geheim12");
    std::atomic<int> done{0};
    const auto start = Clock::now();
    const auto until = start + std::chrono::seconds(2);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            // The clock is read only between verifications, so each thread finishes the one it
            // began after the two seconds are nearly up.
            while (Clock::now() < until) {
                benchmark::DoNotOptimize(hasher.verify(hash, "geheim12"));
                ++done;
            }
        });
    for (auto& t : pool) t.join();
    // Divides by the time really taken, including those last verifications, not by the nominal two
    // seconds.
    return done / std::chrono::duration<double>(Clock::now() - start).count();
}

// Registrations with state.range(0) clients, each sending kEach reports for its own member, at the
// server's default hash limits and one request thread per processor.
void registrations(benchmark::State& state, Backend backend)
{
    const int clients = static_cast<int>(state.range(0));
    // Shares 64 reports among few clients but gives each at least 8: 1 client sends 64, 4 send 16
    // each, 16 and 32 send 8 each.
    const int each = std::max(8, 64 / clients);
    BenchDatabase db;
    std::string why;
    if (!db.open(backend, why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    ServerOptions o = options(db.target);
    // The server gets a copy of the options. `o` stays usable below for the hash limits and the
    // scramble key.
    Server server(o);
    if (!server.start(why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    // The members' hash is made with the server's own limits, so checking it costs what a real
    // member's would. One hash serves all members, which keeps the setup short.
    PasswordHasher hasher(o.settings.hash);
    const std::string hash = *hasher.hash("geheim12");
    for (int c = 0; c < clients; ++c)
        server.host.store().addMember("b" + std::to_string(c) + "@example.org", "Bench " + std::to_string(c), hash, 0);
    // Run before the timed part so that it does not compete with the registrations, and with no
    // more threads than clients, since each client waits for its answer before it sends again.
    const double hashOnly = parallelHashesPerSecond(std::min(clients, usableCores()), o.settings.hash);
    // One vector per client: each thread appends only to its own, so no lock is needed, and they
    // are merged after the joins.
    std::vector<std::vector<double>> latencies(clients);
    int failures = 0;
    double elapsed = 0;
    for (auto _ : state) {
        std::atomic<int> failed{0};
        const auto start = Clock::now();
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c) {
            threads.emplace_back([&, c] {
                httplib::Client client("127.0.0.1", server.host.port());
                client.set_read_timeout(30, 0);
                const std::string email = "b" + std::to_string(c) + "@example.org";
                for (int i = 0; i < each; ++i) {
                    // Scores differ across the run, because a client sends at most 64 and the
                    // clients are 1,000 apart: report 5 of client 3 has score 3005.
                    const std::string body = postedReport(email, "geheim12", c * 1000 + i, o.settings.scrambleKey, kPostedMachine);
                    // Taken after the body is built, so the latency covers the request alone.
                    const auto a = Clock::now();
                    auto res = client.Post("/r0005.asp", body, "application/x-www-form-urlencoded");
                    latencies[c].push_back(std::chrono::duration<double, std::milli>(Clock::now() - a).count());
                    // A good answer starts with a line holding just 0, and searching backwards
                    // from position 0 tests that prefix only. A missing response is caught first,
                    // before its body is touched.
                    if (!res || res->body.rfind("0\r\n", 0) != 0) ++failed;
                }
            });
        }
        for (auto& t : threads) t.join();
        elapsed += std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        failures += failed;
    }
    std::vector<double> all;
    for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
    const double total = static_cast<double>(all.size());
    // What the processors could do if they only hashed: 8 cores at 50 ms a hash would give 160
    // registrations per second.
    const double bound = usableCores() / hashSeconds();
    state.counters["regs_per_s"] = benchmark::Counter(total, benchmark::Counter::kIsRate);
    state.counters["bound_per_s"] = bound;
    // Uses the summed wall time rather than a rate counter, because the percentage needs the
    // finished rate here.
    state.counters["of_bound_pct"] = 100.0 * total / elapsed / bound;
    state.counters["hash_only_per_s"] = hashOnly;
    state.counters["of_hash_only_pct"] = 100.0 * total / elapsed / hashOnly;
    state.counters["p50_ms"] = percentile(all, 0.50);
    state.counters["p99_ms"] = percentile(all, 0.99);
    state.counters["failed"] = failures;
    state.counters["cores"] = usableCores();
    state.counters["hash_ms"] = hashSeconds() * 1000;
}

// The standings with state.range(1) members of state.range(2) scores each (spread over 23 days),
// read by state.range(0) clients for a second: the first page, a page deep in the board, a
// month's board and the page of the member in the middle of the board in turn.
void standings(benchmark::State& state, Backend backend)
{
    const int clients = static_cast<int>(state.range(0));
    const int64_t members = state.range(1), perMember = state.range(2);
    BenchDatabase db;
    std::string why;
    if (!db.open(backend, why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    // The rows below carry no proofs: ranked as unproven, on the board of every score (read alike).
    ServerOptions o = options(db.target);
    o.settings.acceptUnverified = true;
    Server server(o);
    if (!server.start(why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    Store& store = server.host.store();
    const bool pg = backend == Backend::Postgres;
    // Rows made by the database itself: a million single inserts would take minutes.
    const std::string numbers = pg ? "FROM generate_series(1, CAST(?1 AS BIGINT)) i"
                                   : "FROM n";
    const std::string counter = pg ? "" : "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1) ";
    const std::string random = pg ? "CAST(floor(random() * ?3) AS BIGINT)" : "(abs(random()) % ?3)";
    inWriteTransaction(store.pool(), [&](DbConnection& c) {
        c.exec(counter + "INSERT INTO members (email, nickname, password_hash, created_at)"
                         " SELECT 's' || i || '@example.org', 'Spieler ' || i, 'x', 0 " + numbers,
               {members});
        std::string scores = counter + "INSERT INTO scores (member_id, score, computer_id, system, play_ms, total_play_ms,"
                                       " speed, checksum, file_size, created_at) SELECT (i - 1) / ?2 + 1, " + random +
                             ", 'id', 'sys', 0, 0, 0, 0, 0, 1797000000 + " + random + " * 100 " + numbers;
        c.exec(scores, {members * perMember, perMember, int64_t{20000}});
    });
    store.pool().lease()->exec("ANALYZE");
    store.rebuildAllBoards();
    // What PostgreSQL's autovacuum does for a running server: the ranked index read without
    // visiting the table.
    store.pool().lease()->exec(pg ? "VACUUM ANALYZE" : "ANALYZE");
    // The member in the middle of the all-time board, signed in: his page shows his places and
    // the rows around him.
    const std::string session = randomToken();
    store.createSession(tokenHash(session),
                        store.boardPage(Board{}, false, static_cast<size_t>(members / 2), 1).at(0).memberId,
                        static_cast<int64_t>(std::time(nullptr)) + 86400);
    const httplib::Headers signedIn = {{"Cookie", "kruglauf_session=" + session}};
    const std::vector<std::string> paths = {"/", "/?page=" + std::to_string(std::max<int64_t>(1, members / 100)),
                                            "/?month=2026-12", "/user/default.asp"};
    // Latencies per client and path: [c * paths + path].
    std::vector<std::vector<double>> latencies(clients * paths.size());
    for (auto _ : state) {
        const auto start = Clock::now();
        const auto until = start + std::chrono::seconds(1);
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c) {
            threads.emplace_back([&, c] {
                httplib::Client client("127.0.0.1", server.host.port());
                for (size_t k = 0; Clock::now() < until; ++k) {
                    const auto a = Clock::now();
                    const std::string& path = paths[k % paths.size()];
                    auto res = path == "/user/default.asp" ? client.Get(path, signedIn) : client.Get(path);
                    if (!res || res->status != 200) {
                        std::fprintf(stderr, "%s answered %d\n", paths[k % paths.size()].c_str(), res ? res->status : -1);
                        std::abort();
                    }
                    latencies[c * paths.size() + k % paths.size()].push_back(std::chrono::duration<double, std::milli>(Clock::now() - a).count());
                }
            });
        }
        for (auto& t : threads) t.join();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::vector<double> all;
    for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
    state.counters["pages_per_s"] = benchmark::Counter(static_cast<double>(all.size()), benchmark::Counter::kIsRate);
    state.counters["p50_ms"] = percentile(all, 0.50);
    state.counters["p99_ms"] = percentile(all, 0.99);
    const char* names[] = {"first_p50_ms", "deep_p50_ms", "month_p50_ms", "member_p50_ms"};
    for (size_t p = 0; p < paths.size(); ++p) {
        std::vector<double> one;
        for (int c = 0; c < clients; ++c) one.insert(one.end(), latencies[c * paths.size() + p].begin(), latencies[c * paths.size() + p].end());
        state.counters[names[p]] = percentile(one, 0.50);
    }
    state.counters["score_rows"] = static_cast<double>(members * perMember);
}

// One registration's commit on SQLite with each sync setting: FULL (the server's, an fsync of the
// log per commit) beside NORMAL (synced only at checkpoints), on the same disk in the same run.
void sqliteCommit(benchmark::State& state, const char* synchronous)
{
    BenchDatabase db;
    std::string why;
    if (!db.open(Backend::Sqlite, why)) return state.SkipWithError(why.c_str());
    // Works on the store directly, without HTTP or password checks, so that the commit makes up
    // most of the time. The tables have to be migrated before the member is added.
    Store store(std::shared_ptr<Database>(openDatabase(db.target)), 1);
    store.migrate();
    int64_t member = 0;
    store.addMember("c@example.org", "Committer", "x", 0, &member);
    // The pool keeps its one connection, so the setting holds for every registration below.
    store.pool().lease()->exec(std::string("PRAGMA synchronous=") + synchronous);
    ScoreRecord r;
    r.memberId = member;
    r.computerId = "id";
    for (auto _ : state) {
        // Every row gets a new score, so no two commits write the same record.
        ++r.score;
        store.addScore(r);
    }
    state.counters["commits/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Connections from 127.0.0.2 to 127.0.0.251 (all of 127/8 is the loopback) that hold the server's
// attention: `trickling` send a request head one byte every two seconds and never end it,
// `idle` ask for the standings once and then keep the connection open without a word. Whatever
// the server closes is opened again at once.
class Attack {
public:
    // The list is complete before the thread starts, and from then on only that thread touches it
    // until the destructor has joined it. The first `trickling` entries are the slow senders, the
    // rest are idle.
    Attack(int port, int trickling, int idle) : port_(port)
    {
        epoll_ = epoll_create1(0);
        for (int i = 0; i < trickling + idle; ++i) conns_.push_back({-1, i < trickling, 0, 0, 0});
        thread_ = std::thread([this] { run(); });
    }
    // Sockets are closed only after the join, since the loop might otherwise read, write or reopen
    // one that is being closed.
    ~Attack()
    {
        stop_ = true;
        thread_.join();
        for (auto& c : conns_)
            if (c.fd >= 0) close(c.fd);
        close(epoll_);
    }
    // Read by the benchmark while the thread is still changing the counts, hence the atomics.
    int open() const { return open_; }
    int reopened() const { return reopened_; }

private:
    // `fd` is -1 until the first connect. `sent` is the position in the slow head, or nonzero once
    // an idle connection has asked. `nextMs` is when it may next write, and `opened` counts its
    // connects.
    struct Conn {
        int fd;
        bool trickle;
        size_t sent;
        int64_t nextMs;
        int opened;
    };
    static int64_t nowMs()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
    }
    // Serves the first opening and each reopening. The old socket leaves the epoll set and the
    // count before it is replaced, so `open_` stays at one per slot.
    void connectOne(size_t i)
    {
        Conn& c = conns_[i];
        if (c.fd >= 0) {
            epoll_ctl(epoll_, EPOLL_CTL_DEL, c.fd, nullptr);
            close(c.fd);
            --open_;
        }
        // Nonblocking, so connect returns at once and one thread can drive all 800 connections.
        c.fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl(0x7F000002u + static_cast<uint32_t>(i % 250));
        // The port is left at zero, so the kernel picks the source port and only the address is
        // fixed.
        bind(c.fd, reinterpret_cast<sockaddr*>(&from), sizeof from);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(port_));
        to.sin_addr.s_addr = htonl(0x7F000001u);
        connect(c.fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
        epoll_event ev{};
        ev.events = EPOLLIN | EPOLLRDHUP;
        // The slot number stays right when the socket behind it is replaced.
        ev.data.u64 = i;
        epoll_ctl(epoll_, EPOLL_CTL_ADD, c.fd, &ev);
        c.sent = 0;
        // The connect may still be in progress, so the first write waits 50 ms.
        c.nextMs = nowMs() + 50;
        // A slot's first opening is no reopening, so only later ones count.
        if (c.opened++ > 0) ++reopened_;
        ++open_;
    }
    void run()
    {
        // No blank line ends this head, so the server keeps waiting for more. At a byte every two
        // seconds the 4,000 letters alone would last over two hours.
        static const std::string head = "POST /r0005.asp HTTP/1.1\r\nHost: attack\r\nX-Slow: " + std::string(4000, 'a');
        static const std::string ask = "GET / HTTP/1.1\r\nHost: attack\r\n\r\n";
        // Opened gradually, as a real attack builds up.
        for (size_t i = 0; i < conns_.size() && !stop_; ++i) {
            connectOne(i);
            // Sixteen pauses for 800 connections, about a third of a second, well within the two
            // seconds before the players begin.
            if (i % 50 == 49) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        epoll_event events[64];
        char buffer[65536];
        while (!stop_) {
            // The 100 ms limit bounds how late a stop or a due write is noticed when the server
            // sends nothing.
            const int n = epoll_wait(epoll_, events, 64, 100);
            for (int k = 0; k < n; ++k) {
                const size_t i = events[k].data.u64;
                // What arrives is read and thrown away. Epoll is level-triggered here, so an
                // answer longer than the buffer simply reports again.
                const ssize_t got = read(conns_[i].fd, buffer, sizeof buffer);
                // Zero means the server closed the connection. EAGAIN only means nothing to read
                // and is no reason to reconnect.
                if (got == 0 || (got < 0 && errno != EAGAIN) || (events[k].events & (EPOLLRDHUP | EPOLLHUP | EPOLLERR)))
                    connectOne(i);
            }
            const int64_t now = nowMs();
            for (size_t i = 0; i < conns_.size(); ++i) {
                Conn& c = conns_[i];
                if (c.nextMs > now) continue;
                if (c.trickle) {
                    // Should the text run out, its last letter is sent again and again, so the
                    // header line still has no end.
                    if (c.sent >= head.size()) c.sent = head.size() - 1;
                    // A write that fails leaves the position alone, and the same byte is tried
                    // again two seconds later.
                    if (write(c.fd, head.data() + c.sent, 1) == 1) ++c.sent;
                    c.nextMs = now + 2000;
                } else {
                    // `sent` keeps this to one request per connection. connectOne resets it, so a
                    // reopened connection asks again.
                    if (c.sent == 0 && write(c.fd, ask.data(), ask.size()) == static_cast<ssize_t>(ask.size()))
                        c.sent = ask.size();
                    c.nextMs = now + 1000;
                }
            }
        }
    }
    int port_;
    int epoll_;
    std::vector<Conn> conns_;
    std::atomic<bool> stop_{false};
    std::atomic<int> open_{0}, reopened_{0};
    std::thread thread_;
};

// Skips the six characters of the label. stol then passes over the blanks and stops before the
// unit. Without such a line the result is 0.
long residentKib()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// Registrations by 4 players from 127.0.0.1 on SQLite at the server's default settings, for 12 s
// (the trickling heads meet their deadline meanwhile), without (0) and with (1) the attack
// running from 2 s before.
void registrationsUnderAttack(benchmark::State& state)
{
    const bool attacked = state.range(0) != 0;
    // Both ends of every connection live in this process, so 800 of them take some 1,600
    // descriptors, more than the usual soft limit of 1,024. The soft limit is raised to the hard
    // one.
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    BenchDatabase db;
    std::string why;
    if (!db.open(Backend::Sqlite, why)) return state.SkipWithError(why.c_str());
    ServerOptions o = options(db.target);
    o.settings.ratePerMinute = 0;  // the players share 127.0.0.1
    Server server(o);
    if (!server.start(why)) return state.SkipWithError(why.c_str());
    const int clients = 4;
    PasswordHasher hasher(o.settings.hash);
    const std::string hash = *hasher.hash("geheim12");
    for (int c = 0; c < clients; ++c)
        server.host.store().addMember("a" + std::to_string(c) + "@example.org", "Player " + std::to_string(c), hash, 0);
    // Taken with the server up and the members added, so the growth shows the load and not the
    // setup. The benchmark's own side of the connections is counted too.
    const long rssBefore = residentKib();
    // Declared after the server and so destroyed before it: the connections are gone when the
    // server is told to stop.
    std::unique_ptr<Attack> attack;
    if (attacked) {
        attack = std::make_unique<Attack>(server.host.port(), 300, 500);
        std::this_thread::sleep_for(std::chrono::seconds(2));
    }
    std::vector<std::vector<double>> latencies(clients);
    std::atomic<int> failed{0};
    int openDuring = 0;
    double elapsed = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const auto until = start + std::chrono::seconds(12);
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c)
            threads.emplace_back([&, c] {
                const std::string email = "a" + std::to_string(c) + "@example.org";
                for (int i = 0; Clock::now() < until; ++i) {
                    // A new client for each registration, so every one has to get a fresh
                    // connection accepted beside those of the attack. The latency includes the
                    // connecting.
                    httplib::Client client("127.0.0.1", server.host.port());
                    client.set_connection_timeout(30, 0);
                    client.set_read_timeout(30, 0);
                    // Room for 100,000 reports per client before two clients could send the same
                    // score.
                    const std::string body = postedReport(email, "geheim12", c * 100000 + i, o.settings.scrambleKey, kPostedMachine);
                    const auto a = Clock::now();
                    auto res = client.Post("/r0005.asp", body, "application/x-www-form-urlencoded");
                    latencies[c].push_back(std::chrono::duration<double, std::milli>(Clock::now() - a).count());
                    if (!res || res->body.rfind("0\r\n", 0) != 0) ++failed;
                }
            });
        // The count is sampled three seconds in, while the players are still busy, and not after
        // their threads have ended.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        if (attack) openDuring = attack->open();
        for (auto& t : threads) t.join();
        // Assigned, not summed: the rate below fits because the benchmark is registered with a
        // single iteration.
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(elapsed);
    }
    std::vector<double> all;
    for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
    state.counters["regs_per_s"] = static_cast<double>(all.size()) / elapsed;
    state.counters["p50_ms"] = percentile(all, 0.50);
    state.counters["p99_ms"] = percentile(all, 0.99);
    state.counters["max_ms"] = percentile(all, 1.0);
    state.counters["failed"] = failed.load();
    state.counters["attack_open"] = openDuring;
    state.counters["attack_reopened"] = attack ? attack->reopened() : 0;
    state.counters["rss_growth_mib"] = static_cast<double>(residentKib() - rssBefore) / 1024.0;
}

// What sharing the request limit through PostgreSQL costs: a page that needs no database (the
// version page), read by 8 clients for 2 s, with the limit counted in the process beside counted
// in the store (one more statement a request).
void limitCost(benchmark::State& state, bool shared)
{
    BenchDatabase db;
    std::string why;
    if (!db.open(Backend::Postgres, why)) return state.SkipWithError(why.c_str());
    ServerOptions o = options(db.target);
    // Far above what 8 clients can ask for in two seconds, yet not 0, so each request still goes
    // through the counting that is being measured.
    o.settings.ratePerMinute = 1000000;  // counted, never reached
    // The only difference between the two runs. Both use a PostgreSQL database, so the backend
    // itself does not enter the comparison.
    o.settings.sharedLimits = shared;
    Server server(o);
    if (!server.start(why)) return state.SkipWithError(why.c_str());
    const int clients = 8;
    std::vector<std::vector<double>> latencies(clients);
    for (auto _ : state) {
        const auto start = Clock::now();
        const auto until = start + std::chrono::seconds(2);
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c)
            threads.emplace_back([&, c] {
                httplib::Client client("127.0.0.1", server.host.port());
                while (Clock::now() < until) {
                    const auto a = Clock::now();
                    auto res = client.Get("/version.asp?gameid=1");
                    if (!res || res->status != 200) std::abort();
                    latencies[c].push_back(std::chrono::duration<double, std::milli>(Clock::now() - a).count());
                }
            });
        for (auto& t : threads) t.join();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::vector<double> all;
    for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
    state.counters["pages_per_s"] = benchmark::Counter(static_cast<double>(all.size()), benchmark::Counter::kIsRate);
    state.counters["p50_ms"] = percentile(all, 0.50);
    state.counters["p99_ms"] = percentile(all, 0.99);
}

// The greedy player's recorded game of the server's tests.
std::optional<replay::Recording> greedyGame(std::string& error)
{
    std::ifstream in(std::string(KR_SERVER_FIXTURES) + "/greedy.kruglauf-replay", std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return replay::Decode(bytes.data(), bytes.size(), error);
}

// `base` with Space flipped in tick `flip` and keyless ticks after its end, cut at `limit` ticks.
replay::Recording rewritten(const replay::Recording& base, uint32_t flip, uint32_t limit)
{
    replay::StepReader steps(base.steps);
    replay::StepWriter w;
    replay::Step s;
    uint32_t tick = 0;
    // The limit is checked first, so no further step is read once the new recording is full.
    while (w.frames() < limit && steps.next(s)) {
        if (s.kind == replay::Step::Tick) {
            // The counter moves on for each tick, background ones included. If `flip` lands on a
            // background tick nothing changes, because that value is a marker and not a set of
            // keys.
            const bool flipped = tick++ == flip && s.input != replay::Input::kBackground;
            // Exclusive or presses Space where it was up and releases it where it was down,
            // leaving the other keys alone.
            w.tick(flipped ? uint8_t(s.input ^ replay::Input::Space) : s.input);
        } else if (s.kind == replay::Step::Start) w.start();
        else if (s.kind == replay::Step::Pause) w.pause();
        else if (s.kind == replay::Step::Resume) w.resume(s.frame);
        else w.restart(s.frame);
    }
    while (w.frames() < limit) w.tick(0);
    replay::Recording out = base;
    out.frames = w.frames();
    out.steps = w.take();
    return out;
}

struct ProvableGame {
    replay::Recording recording;
    int32_t playMs = 0;
};

// `n` games that each prove a score (a game proves one only): the greedy game with one press of
// Space changed late in play, replayed to its own game over. Empty when the games cannot be made.
std::vector<ProvableGame> provableGames(size_t n, std::string& error)
{
    const auto base = greedyGame(error);
    if (!base) return {};
    std::vector<ProvableGame> games;
    std::set<std::string> digests;
    // Candidates lie 600, 637, 674 and so on ticks before the end. The last condition keeps the
    // unsigned subtraction below from wrapping, and 40 tries per wanted game bound the search.
    for (uint32_t k = 0; games.size() < n && k < 40 * n && 600 + 37 * k < base->frames; ++k) {
        const uint32_t flip = base->frames - 600 - 37 * k;
        // The changed game may outlast the original, so 5,000 extra ticks without keys let it run
        // to its end.
        replay::Recording r = rewritten(*base, flip, base->frames + 5000);
        const replay::Outcome out = replay::Replay(r);
        if (!out.gameOver) continue;
        // Made again and cut at the frame where the replay ended, so the recording carries no idle
        // tail. Only then do the score and level of that replay go in.
        r = rewritten(*base, flip, out.frames);
        r.score = out.score;
        r.level = out.level;
        const ReplayVerdict v = ReplayForProof(r);
        // The set refuses a digest it already holds, which drops a flip that led to the same proof
        // as an earlier one.
        if (v.digest.empty() || !digests.insert(v.digest).second) continue;
        games.push_back({r, int32_t(v.outcome.playMs)});
    }
    // The games found so far are still returned, so callers must look at `error` and not at
    // whether the list is empty.
    if (games.size() < n) error = "could not make enough distinct games";
    return games;
}

// Registrations on SQLite by state.range(0) clients (each for its own member) at the server's
// default limits: first as programs without recordings send them, then on the same server by
// other members each followed by POST /replay of a distinct recorded game of that score.
void registrationsWithProofs(benchmark::State& state)
{
    const int clients = static_cast<int>(state.range(0));
    // Both registered sizes need 24 games: 24 for one client, 6 each for four.
    const int each = std::max(4, 24 / clients);
    std::string why;
    const std::vector<ProvableGame> games = provableGames(size_t(clients * each), why);
    if (!why.empty()) return state.SkipWithError(why.c_str());
    BenchDatabase db;
    if (!db.open(Backend::Sqlite, why)) return state.SkipWithError(why.c_str());
    ServerOptions o = options(db.target);
    Server server(o);
    if (!server.start(why)) return state.SkipWithError(why.c_str());
    PasswordHasher hasher(o.settings.hash);
    const std::string hash = *hasher.hash("geheim12");
    // Two separate sets of members, n0, n1 and so on for the plain run and p0, p1 for the proven
    // one, so neither run adds to the other's scores.
    auto email = [](bool proofs, int c) { return std::string(proofs ? "p" : "n") + std::to_string(c) + "@example.org"; };
    for (int c = 0; c < clients; ++c)
        for (bool proofs : {false, true})
            server.host.store().addMember(email(proofs, c), std::string(proofs ? "Prover " : "Plain ") + std::to_string(c),
                                          hash, 0);
    std::vector<std::string> proofBodies(games.size());
    // Encoded before the timing, so only the sending and the server's work are measured.
    for (size_t g = 0; g < games.size(); ++g) {
        replay::Recording r = games[g].recording;
        // The recording has to name the member who posts it. With 6 games each, game 13 belongs to
        // client 2, matching the c * each + i that the threads use below.
        r.member = email(true, int(g) / each);
        const std::vector<uint8_t> bytes = replay::Encode(r);
        proofBodies[g] = std::string(bytes.begin(), bytes.end());
    }
    std::atomic<int> failed{0};
    std::vector<double> proofMs;
    std::mutex proofMsLock;
    // Seconds for every client's registrations.
    auto run = [&](bool proofs) {
        const auto start = Clock::now();
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c)
            threads.emplace_back([&, c] {
                httplib::Client client("127.0.0.1", server.host.port());
                client.set_read_timeout(30, 0);
                for (int i = 0; i < each; ++i) {
                    const ProvableGame& g = games[size_t(c * each + i)];
                    // Score and play time come from the recorded game, so the proof can match the
                    // report. The plain run sends the same figures, which leaves the proof as the
                    // difference.
                    const std::string body = postedReport(email(proofs, c), "geheim12", g.recording.score,
                                                          o.settings.scrambleKey, kPostedMachine, g.playMs,
                                                          g.playMs + 1000 + i);
                    auto res = client.Post("/r0005.asp", body, "application/x-www-form-urlencoded");
                    if (!res || res->body.rfind("0\r\n", 0) != 0) ++failed;
                    if (!proofs) continue;
                    const auto a = Clock::now();
                    auto proved = client.Post("/replay", proofBodies[size_t(c * each + i)], "application/octet-stream");
                    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - a).count();
                    if (!proved || proved->body.rfind("0\r\n", 0) != 0) ++failed;
                    // Locked only after the time is taken, so waiting for another client does not
                    // count as proof time.
                    const std::lock_guard<std::mutex> hold(proofMsLock);
                    proofMs.push_back(ms);
                }
            });
        for (auto& t : threads) t.join();
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    double plain = 0, proven = 0;
    for (auto _ : state) {
        plain = run(false);
        proven = run(true);
        // The iteration lasts as long as both runs together, so the rates below divide by each
        // run's own time instead of using a rate counter.
        state.SetIterationTime(plain + proven);
    }
    const double n = static_cast<double>(clients * each);
    uint32_t frames = 0;
    for (const ProvableGame& g : games) frames += g.recording.frames;
    state.counters["plain_regs_per_s"] = n / plain;
    state.counters["proven_regs_per_s"] = n / proven;
    // A ratio of times, which is the inverse ratio of rates: 2 s plain and 2.5 s proven give 80%.
    state.counters["proven_of_plain_pct"] = 100.0 * plain / proven;
    state.counters["proof_p50_ms"] = percentile(proofMs, 0.50);
    // Average length of a game in minutes: all frames times the frame period, divided by the
    // number of games.
    state.counters["game_min"] = double(frames) * replay::kFramePeriodMs / 60000.0 / double(games.size());
    state.counters["failed"] = failed.load();
}

// The hash is made outside the loop, so just the verification is timed.
void passwordVerify(benchmark::State& state)
{
    initCrypto();
    PasswordHasher hasher;
    const std::string hash = *hasher.hash("geheim12");
    for (auto _ : state) benchmark::DoNotOptimize(hasher.verify(hash, "geheim12"));
}
}  // namespace

BENCHMARK(passwordVerify)->Unit(benchmark::kMillisecond)->Iterations(10);
// Manual time counts only what SetIterationTime reports, leaving out the server start, the members
// and the hash comparison. One iteration suffices, as each already holds many requests.
BENCHMARK_CAPTURE(registrations, sqlite, Backend::Sqlite)
    ->Arg(1)->Arg(4)->Arg(16)->Arg(32)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(registrations, postgresql, Backend::Postgres)
    ->Arg(1)->Arg(4)->Arg(16)->Arg(32)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
// Wall time, because a commit waiting for the disk uses hardly any processor time.
BENCHMARK_CAPTURE(sqliteCommit, full, "FULL")->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime();
BENCHMARK_CAPTURE(sqliteCommit, normal, "NORMAL")->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime();
// First 8 clients on 6,000 score rows, then a single client on a million.
BENCHMARK_CAPTURE(standings, sqlite, Backend::Sqlite)->Args({8, 2000, 3})->Args({1, 100000, 10})->Iterations(1)
    ->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(standings, postgresql, Backend::Postgres)->Args({8, 2000, 3})->Args({1, 100000, 10})->Iterations(1)
    ->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(limitCost, in_process, false)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(limitCost, in_postgresql, true)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(registrationsWithProofs)->Arg(1)->Arg(4)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(registrationsUnderAttack)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
