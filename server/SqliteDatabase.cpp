// SQLite back end: one file in WAL mode, a busy timeout instead of immediate lock errors.
#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "server/Database.h"

namespace {
// SQLite counts every allocation under one mutex of the process unless told not to, and request
// threads reading pages at the same time then queue on it. The setting must come before SQLite
// starts; once it has (a command of the same process), the call changes nothing.
void withoutMemoryStatistics()
{
    static const int done = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    (void)done;
}

class SqliteConnection : public DbConnection {
public:
    explicit SqliteConnection(const std::string& path)
    {
        withoutMemoryStatistics();
        const int rc = sqlite3_open_v2(path.c_str(), &db_,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
            sqlite3_close(db_);
            db_ = nullptr;
            throw DbError("cannot open " + path + ": " + message);
        }
        sqlite3_busy_timeout(db_, 5000);
        exec("PRAGMA journal_mode=WAL");
        // An acknowledged registration must survive a power failure: WAL with NORMAL syncs only at
        // checkpoints, FULL at every commit.
        exec("PRAGMA synchronous=FULL");
        exec("PRAGMA foreign_keys=ON");
    }
    ~SqliteConnection() override { sqlite3_close(db_); }

    Dialect dialect() const override { return Dialect::Sqlite; }

    // Takes the write lock at the start. A plain BEGIN would take it at the first write, where a
    // transaction that has already read can fail as busy.
    void beginWrite() override { exec("BEGIN IMMEDIATE"); }

    DbResult exec(std::string_view sql, const std::vector<DbValue>& params = {}) override
    {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
        if (rc != SQLITE_OK) fail(rc);
        struct Finalizer {
            sqlite3_stmt* s;
            ~Finalizer() { sqlite3_finalize(s); }
        } finalizer{stmt};
        // SQLite numbers parameters from 1, so params[0] is ?1.
        for (size_t i = 0; i < params.size(); ++i) {
            const int index = static_cast<int>(i + 1);
            if (std::holds_alternative<std::nullptr_t>(params[i]))
                rc = sqlite3_bind_null(stmt, index);
            else if (auto* n = std::get_if<int64_t>(&params[i]))
                rc = sqlite3_bind_int64(stmt, index, *n);
            else {
                const std::string& t = std::get<std::string>(params[i]);
                rc = sqlite3_bind_text(stmt, index, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
            }
            if (rc != SQLITE_OK) fail(rc);
        }
        DbResult result;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            DbRow row;
            const int n = sqlite3_column_count(stmt);
            row.columns.reserve(n);
            for (int c = 0; c < n; ++c) {
                // The type is asked before the text, because sqlite3_column_text() may convert the
                // value in place. Numbers arrive as text too.
                if (sqlite3_column_type(stmt, c) == SQLITE_NULL) {
                    row.columns.emplace_back();
                } else {
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                    row.columns.emplace_back(std::string(text, sqlite3_column_bytes(stmt, c)));
                }
            }
            result.rows.push_back(std::move(row));
        }
        // The loop ends on completion and on errors alike; an error discards the rows gathered so
        // far.
        if (rc != SQLITE_DONE) fail(rc);
        // SQLite leaves this count alone on a SELECT, so it means something after INSERT, UPDATE
        // or DELETE.
        result.changes = sqlite3_changes64(db_);
        return result;
    }

private:
    [[noreturn]] void fail(int rc)
    {
        // The low byte of an extended code is its primary code: 517 (SQLITE_BUSY_SNAPSHOT) & 0xFF
        // = 5, SQLITE_BUSY.
        const int primary = rc & 0xFF;
        throw DbError(std::string("sqlite: ") + sqlite3_errmsg(db_), primary == SQLITE_BUSY || primary == SQLITE_LOCKED);
    }

    sqlite3* db_ = nullptr;
};

class SqliteDatabase : public Database {
public:
    explicit SqliteDatabase(std::string path) : path_(std::move(path)) {}
    std::unique_ptr<DbConnection> connect() override
    {
        const std::filesystem::path parent = std::filesystem::path(path_).parent_path();
        std::error_code ignored;
        if (!parent.empty()) std::filesystem::create_directories(parent, ignored);
        // The file holds addresses and password hashes: a new one is readable by its owner only,
        // and SQLite gives its journal and log the same permissions.
        const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) ::close(fd);
        return std::make_unique<SqliteConnection>(path_);
    }
    Dialect dialect() const override { return Dialect::Sqlite; }
    std::string describe() const override { return "sqlite " + path_; }

private:
    std::string path_;
};
}  // namespace

std::unique_ptr<Database> makeSqliteDatabase(const std::string& path) { return std::make_unique<SqliteDatabase>(path); }
