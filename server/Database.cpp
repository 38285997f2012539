// Rows, the connection pool, write transactions with retries, and choosing the back end.
#include "server/Database.h"

#include <chrono>
#include <thread>

const std::string& DbRow::text(size_t i) const
{
    static const std::string empty;
    const auto& c = columns.at(i);
    return c ? *c : empty;
}

// NULL and empty text read as 0; other text that does not start with a number makes std::stoll
// throw, as does a value beyond its range.
int64_t DbRow::integer(size_t i) const
{
    const auto& c = columns.at(i);
    if (!c || c->empty()) return 0;
    return std::stoll(*c);
}

void DbConnection::rollback()
{
    try {
        exec("ROLLBACK");
    } catch (const DbError&) {
        // No transaction was open (the failed statement may have ended it already).
    }
}

// A connection string without a URL scheme is known by dbname= or host= anywhere in it; a target
// that matches nothing here is opened as an SQLite path.
bool isPostgresTarget(const std::string& target)
{
    return target.rfind("postgresql://", 0) == 0 || target.rfind("postgres://", 0) == 0 ||
           target.find("dbname=") != std::string::npos || target.find("host=") != std::string::npos;
}

std::unique_ptr<Database> openDatabase(const std::string& target)
{
    if (isPostgresTarget(target)) return makePostgresDatabase(target);
    return makeSqliteDatabase(target);
}

// dialect_ is read through the member database_, since the parameter has been moved from by then;
// this relies on database_ being declared before dialect_.
ConnectionPool::ConnectionPool(std::shared_ptr<Database> database, size_t keep)
    : database_(std::move(database)), keep_(keep), dialect_(database_->dialect())
{
}

ConnectionPool::Lease::~Lease()
{
    if (!pool_) return;  // moved from
    // A discarded lease has no connection left but still counts as in use, so the count drops
    // before c_ is looked at.
    --pool_->inUse_;
    if (c_) pool_->giveBack(std::move(c_));
}

size_t ConnectionPool::idle()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return idle_.size();
}

ConnectionPool::Lease ConnectionPool::lease()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!idle_.empty()) {
            auto c = std::move(idle_.back());
            idle_.pop_back();
            return Lease(*this, std::move(c));
        }
    }
    // Connecting happens outside the lock, so a slow connect does not hold up other threads.
    // Nothing caps the leases; keep_ limits only the idle connections.
    return Lease(*this, database_->connect());
}

void ConnectionPool::giveBack(std::unique_ptr<DbConnection> c)
{
    if (!c->reusable()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (idle_.size() < keep_) idle_.push_back(std::move(c));
}

// work may run several times, so its effects outside the database must bear repeating.
void inWriteTransaction(ConnectionPool& pool, const std::function<void(DbConnection&)>& work)
{
    constexpr int kAttempts = 5;
    bool reopened = false;
    for (int attempt = 1;; ++attempt) {
        auto c = pool.lease();
        bool committing = false;
        try {
            c->beginWrite();
            work(*c);
            committing = true;
            c->commit();
            return;
        } catch (const DbError& e) {
            if (e.connectionLost()) {
                c.discard();
                if (committing || reopened) throw;
                reopened = true;
                continue;
            }
            c->rollback();
            if (!e.busy() || attempt >= kAttempts) throw;
        } catch (...) {
            c->rollback();
            throw;
        }
        // Waits 5, 10, 15, then 20 ms; a busy failure on the fifth attempt is thrown instead.
        std::this_thread::sleep_for(std::chrono::milliseconds(5 * attempt));
    }
}
