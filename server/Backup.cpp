// SQLite's online backup into a temporary file beside the target, checked, then renamed.
#include "server/Backup.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <thread>

#include "server/Database.h"

namespace {
struct Handle {
    sqlite3* db = nullptr;
    ~Handle() { sqlite3_close(db); }
};

std::string message(sqlite3* db, int rc) { return db ? sqlite3_errmsg(db) : sqlite3_errstr(rc); }

// One statement's first column as text; "" when it yields no row.
std::string firstValue(sqlite3* db, const char* sql)
{
    sqlite3_stmt* stmt = nullptr;
    std::string value;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        if (const auto* text = sqlite3_column_text(stmt, 0)) value = reinterpret_cast<const char*>(text);
    sqlite3_finalize(stmt);
    return value;
}

// The whole copy in one step: it reads one snapshot of the source, and in WAL mode the server's
// writers are not held up by it. A writer that holds a lock at the moment is waited for.
std::string copy(sqlite3* from, sqlite3* to)
{
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup) return message(to, SQLITE_ERROR);
    int rc = SQLITE_OK;
    for (int attempt = 0; attempt < 100; ++attempt) {
        rc = sqlite3_backup_step(backup, -1);
        if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) return sqlite3_errstr(rc);
    const int finish = sqlite3_errcode(to);
    return finish == SQLITE_OK ? "" : message(to, finish);
}
}  // namespace

int backupDatabase(const std::string& db, const std::string& file, std::ostream& out, std::ostream& err)
{
    if (isPostgresTarget(db)) {
        err << "kruglauf-server: backup copies SQLite files only; back a PostgreSQL database up with pg_dump,\n"
               "  e.g. pg_dump --format=custom --file=FILE DBNAME (restore with pg_restore)\n";
        return 2;
    }
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_regular_file(db, ec)) {
        err << "kruglauf-server: no database file " << db << "\n";
        return 2;
    }
    if (fs::exists(file, ec) && fs::equivalent(db, file, ec)) {
        err << "kruglauf-server: the backup would overwrite the database itself\n";
        return 2;
    }

    Handle source;
    int rc = sqlite3_open_v2(db.c_str(), &source.db, SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK) sqlite3_busy_timeout(source.db, 5000);
    if (rc != SQLITE_OK || firstValue(source.db, "SELECT count(*) FROM sqlite_schema").empty()) {
        err << "kruglauf-server: cannot read " << db << ": " << message(source.db, rc) << "\n";
        return 1;
    }

    const std::string temporary = file + ".part-" + std::to_string(getpid());
    auto failed = [&](const std::string& why) {
        fs::remove(temporary, ec);
        err << "kruglauf-server: backup to " << file << " failed: " << why << "\n";
        return 1;
    };
    fs::remove(temporary, ec);
    {
        Handle target;
        rc = sqlite3_open_v2(temporary.c_str(), &target.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) return failed(message(target.db, rc));
        const std::string why = copy(source.db, target.db);
        if (!why.empty()) return failed(why);
        // One self-contained file: a copy of a WAL database would otherwise want its -wal beside it.
        if (firstValue(target.db, "PRAGMA journal_mode=DELETE") != "delete")
            return failed("cannot leave WAL mode: " + message(target.db, SQLITE_ERROR));
        const std::string check = firstValue(target.db, "PRAGMA integrity_check");
        if (check != "ok") return failed("the copy does not pass the integrity check: " + check);
        if (sqlite3_close(target.db) != SQLITE_OK) return failed(message(target.db, SQLITE_ERROR));
        target.db = nullptr;
    }
    fs::rename(temporary, file, ec);
    if (ec) return failed(ec.message());
    // The rename itself reaches the disk only with its folder.
    const fs::path folder = fs::absolute(file, ec).parent_path();
    if (const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY); fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    const std::string version = firstValue(source.db, "SELECT max(version) FROM schema_migrations");
    out << "backup of " << db << " written to " << file << " (" << fs::file_size(file, ec) << " bytes, schema version "
        << (version.empty() ? "none" : version) << ")\n";
    return 0;
}
