// The store's view of a database: connections that run parameterized SQL, a pool of them, and the
// two back ends (SQLite file, PostgreSQL through libpq) behind one interface.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

enum class Dialect { Sqlite, Postgres };

// A parameter: NULL, an integer or a text. Values only ever travel as parameters.
using DbValue = std::variant<std::nullptr_t, int64_t, std::string>;

struct DbRow {
    std::vector<std::optional<std::string>> columns;  // text form; nullopt for NULL
    bool isNull(size_t i) const { return !columns.at(i); }
    const std::string& text(size_t i) const;  // "" for NULL
    int64_t integer(size_t i) const;          // 0 for NULL
};

struct DbResult {
    std::vector<DbRow> rows;
    int64_t changes = 0;  // rows inserted, updated or deleted
};

// A failed statement or connection; `busy` when it is worth retrying (lock contention,
// serialization failure); `lost` when the connection to the database broke (the statement's fate
// may be unknown).
class DbError : public std::runtime_error {
public:
    DbError(const std::string& what, bool busy = false, bool lost = false)
        : std::runtime_error(what), busy_(busy), lost_(lost)
    {
    }
    bool busy() const { return busy_; }
    bool connectionLost() const { return lost_; }

private:
    bool busy_;
    bool lost_;
};

class DbConnection {
public:
    virtual ~DbConnection() = default;
    virtual Dialect dialect() const = 0;
    // One statement. Placeholders are written ?1, ?2, ... in every dialect.
    virtual DbResult exec(std::string_view sql, const std::vector<DbValue>& params = {}) = 0;
    // A transaction that writes: SQLite takes the write lock at once (BEGIN IMMEDIATE), so that two
    // writers never deadlock on a lock upgrade.
    virtual void beginWrite() = 0;
    void commit() { exec("COMMIT"); }
    void rollback();
    // Whether the pool may hand it out again: connected and outside a transaction.
    virtual bool reusable() { return true; }
};

class Database {
public:
    virtual ~Database() = default;
    virtual std::unique_ptr<DbConnection> connect() = 0;
    virtual Dialect dialect() const = 0;
    virtual std::string describe() const = 0;  // for the log, without secrets
};

// `target` is a file path (SQLite) or a postgresql:// / postgres:// URL or key=value connection
// string (PostgreSQL).
std::unique_ptr<Database> openDatabase(const std::string& target);
bool isPostgresTarget(const std::string& target);

std::unique_ptr<Database> makeSqliteDatabase(const std::string& path);
std::unique_ptr<Database> makePostgresDatabase(const std::string& conninfo);

// Connections shared by the request threads; one is created when none is free.
class ConnectionPool {
public:
    explicit ConnectionPool(std::shared_ptr<Database> database, size_t keep = 16);

    class Lease {
    public:
        Lease(ConnectionPool& pool, std::unique_ptr<DbConnection> c) : pool_(&pool), c_(std::move(c)) { ++pool.inUse_; }
        Lease(Lease&& o) noexcept : pool_(o.pool_), c_(std::move(o.c_)) { o.pool_ = nullptr; }
        Lease& operator=(Lease&&) = delete;
        ~Lease();
        DbConnection* operator->() { return c_.get(); }
        DbConnection& operator*() { return *c_; }
        // A connection that failed is dropped instead of going back to the pool.
        void discard() { c_.reset(); }

    private:
        ConnectionPool* pool_;
        std::unique_ptr<DbConnection> c_;
    };

    Lease lease();
    // Connections leased out now, and kept ready.
    size_t inUse() const { return inUse_; }
    size_t idle();
    Dialect dialect() const { return dialect_; }
    const Database& database() const { return *database_; }

private:
    friend class Lease;
    void giveBack(std::unique_ptr<DbConnection> c);

    std::shared_ptr<Database> database_;
    size_t keep_;
    Dialect dialect_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<DbConnection>> idle_;
    std::atomic<size_t> inUse_{0};
};

// Runs `work` in a write transaction, retrying a few times when the database says it is busy, and
// once on a fresh connection when the connection broke before COMMIT was sent (the database then
// rolled the transaction back). A connection lost during COMMIT is not retried: it may have
// committed.
void inWriteTransaction(ConnectionPool& pool, const std::function<void(DbConnection&)>& work);
