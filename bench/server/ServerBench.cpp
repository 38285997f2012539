// Score server throughput: registrations per second with N concurrent clients on SQLite and on
// PostgreSQL beside the bound the password hash sets (usable cores / time of one hash), with the
// median and 99th-percentile latency; standings page requests per second; one hash on its own;
// a registration's commit on SQLite at the durable sync setting beside the cheaper one.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "server/Passwords.h"
#include "server/PostedReport.h"
#include "server/ServerMain.h"

namespace {
using Clock = std::chrono::steady_clock;

int usableCores()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return static_cast<int>(std::thread::hardware_concurrency());
    return CPU_COUNT(&set);
}

// Seconds of one Argon2id verification at the server's default limits (the median of seven).
double hashSeconds()
{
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
        return t[3];
    }();
    return seconds;
}

// The PostgreSQL cluster of the tests, started once for the whole run; empty when it cannot start.
std::string postgresSocketDir()
{
    static const std::string dir = [] {
        const std::string start = std::string(KR_PG_CLUSTER_SCRIPT) + " start " + KR_PG_STATE + " >/dev/null 2>&1";
        if (std::system(start.c_str()) != 0) return std::string();
        std::ifstream status(std::string(KR_PG_STATE) + "/status");
        std::string word, socket;
        status >> word >> socket;
        if (word != "ready") return std::string();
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
    std::string target;
    std::filesystem::path dir;
    std::string pgAdmin, pgName;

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
        pgAdmin = "host=" + socket + " user=kruglauf dbname=postgres";
        auto admin = openDatabase(pgAdmin)->connect();
        admin->exec("CREATE DATABASE " + pgName);
        target = "host=" + socket + " user=kruglauf dbname=" + pgName;
        return true;
    }
    ~BenchDatabase()
    {
        std::error_code ignored;
        if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
        if (!pgName.empty()) openDatabase(pgAdmin)->connect()->exec("DROP DATABASE " + pgName + " WITH (FORCE)");
    }
};

struct Server {
    ServerHost host;
    std::thread thread;
    explicit Server(ServerOptions o) : host(std::move(o), [](const std::string&) {}) {}
    bool start(std::string& error)
    {
        if (!host.start(error)) return false;
        thread = std::thread([this] { host.serve(); });
        return true;
    }
    ~Server()
    {
        host.stop();
        if (thread.joinable()) thread.join();
    }
};

ServerOptions options(const std::string& db)
{
    ServerOptions o;
    std::string error;
    parseServerOptions({}, [](const char*) -> const char* { return nullptr; }, o, error);
    o.db = db;
    o.port = 0;
    o.settings.ratePerMinute = 0;  // every client comes from 127.0.0.1
    return o;
}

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
            while (Clock::now() < until) {
                benchmark::DoNotOptimize(hasher.verify(hash, "geheim12"));
                ++done;
            }
        });
    for (auto& t : pool) t.join();
    return done / std::chrono::duration<double>(Clock::now() - start).count();
}

// Registrations with state.range(0) clients, each sending kEach reports for its own member, at the
// server's default hash limits and one request thread per processor.
void registrations(benchmark::State& state, Backend backend)
{
    const int clients = static_cast<int>(state.range(0));
    const int each = std::max(8, 64 / clients);
    BenchDatabase db;
    std::string why;
    if (!db.open(backend, why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    ServerOptions o = options(db.target);
    Server server(o);
    if (!server.start(why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    PasswordHasher hasher(o.settings.hash);
    const std::string hash = *hasher.hash("geheim12");
    for (int c = 0; c < clients; ++c)
        server.host.store().addMember("b" + std::to_string(c) + "@example.org", "Bench " + std::to_string(c), hash, 0);
    const double hashOnly = parallelHashesPerSecond(std::min(clients, usableCores()), o.settings.hash);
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
                    const std::string body = postedReport(email, "geheim12", c * 1000 + i, o.settings.scrambleKey, kPostedMachine);
                    const auto a = Clock::now();
                    auto res = client.Post("/r0005.asp", body, "application/x-www-form-urlencoded");
                    latencies[c].push_back(std::chrono::duration<double, std::milli>(Clock::now() - a).count());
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
    const double bound = usableCores() / hashSeconds();
    state.counters["regs_per_s"] = benchmark::Counter(total, benchmark::Counter::kIsRate);
    state.counters["bound_per_s"] = bound;
    state.counters["of_bound_pct"] = 100.0 * total / elapsed / bound;
    state.counters["hash_only_per_s"] = hashOnly;
    state.counters["of_hash_only_pct"] = 100.0 * total / elapsed / hashOnly;
    state.counters["p50_ms"] = percentile(all, 0.50);
    state.counters["p99_ms"] = percentile(all, 0.99);
    state.counters["failed"] = failures;
    state.counters["cores"] = usableCores();
    state.counters["hash_ms"] = hashSeconds() * 1000;
}

// The standings page with 2,000 members and 6,000 scores, read by state.range(0) clients for a
// second.
void standings(benchmark::State& state, Backend backend)
{
    const int clients = static_cast<int>(state.range(0));
    BenchDatabase db;
    std::string why;
    if (!db.open(backend, why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    Server server(options(db.target));
    if (!server.start(why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    Store& store = server.host.store();
    std::mt19937 random(42);
    inWriteTransaction(store.pool(), [&](DbConnection& c) {
        for (int m = 1; m <= 2000; ++m) {
            c.exec("INSERT INTO members (email, nickname, password_hash, created_at) VALUES (?1, ?2, 'x', 0)",
                   {"s" + std::to_string(m) + "@example.org", "Spieler " + std::to_string(m)});
            for (int k = 0; k < 3; ++k)
                c.exec("INSERT INTO scores (member_id, score, computer_id, system, play_ms, total_play_ms, speed,"
                       " checksum, file_size, created_at) VALUES (?1, ?2, 'id', 'sys', 0, 0, 0, 0, 0, ?3)",
                       {int64_t{m}, static_cast<int64_t>(random() % 20000), static_cast<int64_t>(1797000000 + random() % 2000000)});
        }
    });
    if (backend == Backend::Postgres) store.pool().lease()->exec("ANALYZE");
    std::vector<std::vector<double>> latencies(clients);
    for (auto _ : state) {
        const auto start = Clock::now();
        const auto until = start + std::chrono::seconds(1);
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c) {
            threads.emplace_back([&, c] {
                httplib::Client client("127.0.0.1", server.host.port());
                while (Clock::now() < until) {
                    const auto a = Clock::now();
                    auto res = client.Get("/");
                    if (!res || res->status != 200) std::abort();
                    latencies[c].push_back(std::chrono::duration<double, std::milli>(Clock::now() - a).count());
                }
            });
        }
        for (auto& t : threads) t.join();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::vector<double> all;
    for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
    state.counters["pages_per_s"] = benchmark::Counter(static_cast<double>(all.size()), benchmark::Counter::kIsRate);
    state.counters["p99_ms"] = percentile(all, 0.99);
}

// One registration's commit on SQLite with each sync setting: FULL (the server's, an fsync of the
// log per commit) beside NORMAL (synced only at checkpoints), on the same disk in the same run.
void sqliteCommit(benchmark::State& state, const char* synchronous)
{
    BenchDatabase db;
    std::string why;
    if (!db.open(Backend::Sqlite, why)) return state.SkipWithError(why.c_str());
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
        ++r.score;
        store.addScore(r);
    }
    state.counters["commits/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void passwordVerify(benchmark::State& state)
{
    initCrypto();
    PasswordHasher hasher;
    const std::string hash = *hasher.hash("geheim12");
    for (auto _ : state) benchmark::DoNotOptimize(hasher.verify(hash, "geheim12"));
}
}  // namespace

BENCHMARK(passwordVerify)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(registrations, sqlite, Backend::Sqlite)
    ->Arg(1)->Arg(4)->Arg(16)->Arg(32)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(registrations, postgresql, Backend::Postgres)
    ->Arg(1)->Arg(4)->Arg(16)->Arg(32)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sqliteCommit, full, "FULL")->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime();
BENCHMARK_CAPTURE(sqliteCommit, normal, "NORMAL")->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime();
BENCHMARK_CAPTURE(standings, sqlite, Backend::Sqlite)->Arg(8)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(standings, postgresql, Backend::Postgres)->Arg(8)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
