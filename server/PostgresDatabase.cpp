// PostgreSQL back end through libpq: text parameters and results, ?N placeholders turned into $N.
#include <libpq-fe.h>
#include <poll.h>

#include <cstring>

#include "server/Database.h"

namespace {
// Runs the store's SQL on PostgreSQL. PostgresDatabase hands out connections that each own one
// libpq handle; exec first makes sure the handle is usable, then run turns the parameters into
// text, sends the statement and copies the rows out. After a statement, run notes whether a
// transaction is open, and exec relies on that note to decide if a broken connection may be
// replaced quietly. Failures leave as DbError, with one flag for "try again" and one for
// "connection lost".
std::string toDollarPlaceholders(std::string_view sql)
{
    std::string out(sql);
    for (char& c : out)
        if (c == '?') c = '$';
    return out;
}

// The connection string for the log: the password, in either form, left out.
std::string withoutPassword(const std::string& conninfo)
{
    std::string out = conninfo;
    const size_t scheme = out.find("://");
    if (scheme != std::string::npos) {
        const size_t at = out.find('@', scheme);
        const size_t colon = out.find(':', scheme + 3);
        if (at != std::string::npos && colon != std::string::npos && colon < at) out.replace(colon, at - colon, ":***");
    }
    const size_t pw = out.find("password=");
    if (pw != std::string::npos) {
        size_t end = out.find_first_of(" &", pw);
        if (end == std::string::npos) end = out.size();
        out.replace(pw, end - pw, "password=***");
    }
    return out;
}

std::string trimmed(std::string message)
{
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    return message;
}

// SQLSTATE class 08 (connection exception) and the server shutting down or still starting.
bool connectionState(const char* state)
{
    return state && (std::strncmp(state, "08", 2) == 0 || std::strcmp(state, "57P01") == 0 ||
                     std::strcmp(state, "57P02") == 0 || std::strcmp(state, "57P03") == 0);
}

// A statement that only reads: sent again on a fresh connection when the first one broke under it.
bool onlyReads(std::string_view sql) { return sql.substr(0, 7) == "SELECT "; }

class PostgresConnection : public DbConnection {
public:
    explicit PostgresConnection(const std::string& conninfo) : conninfo_(conninfo) { open(); }
    ~PostgresConnection() override { PQfinish(conn_); }

    Dialect dialect() const override { return Dialect::Postgres; }

    // Going through exec lets a dead idle connection be replaced before the transaction starts;
    // run then sees the open transaction and sets transactionOpen_.
    void beginWrite() override { exec("BEGIN"); }

    // A connection with a transaction still open is refused, or its next user would continue
    // somebody else's work.
    bool reusable() override { return conn_ && PQstatus(conn_) == CONNECTION_OK && !transactionOpen_; }

    DbResult exec(std::string_view sql, const std::vector<DbValue>& params = {}) override
    {
        // Taken before run, which may change transactionOpen_; the catch below needs the state
        // from before this statement.
        const bool inTransaction = transactionOpen_;
        if (inTransaction) {
            // A new connection would not have the transaction's earlier statements, so the caller
            // must start the whole transaction again.
            if (PQstatus(conn_) != CONNECTION_OK)
                throw DbError("postgresql: the connection broke inside a transaction", false, true);
        } else if (!idleAndAlive()) {
            // Replaced before anything is sent on it, so nothing can have happened twice.
            reopen();
        }
        try {
            return run(sql, params);
        } catch (const DbError& e) {
            // A write is not repeated: the server may have carried it out before the connection
            // broke, and a second run would apply it twice.
            if (!e.connectionLost() || inTransaction || !onlyReads(sql)) throw;
        }
        reopen();
        return run(sql, params);
    }

private:
    void open()
    {
        conn_ = PQconnectdb(conninfo_.c_str());
        if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
            std::string message = conn_ ? PQerrorMessage(conn_) : "out of memory";
            // The message is copied first because it lives in the connection object. The handle is
            // set to null afterwards so that the destructor or a later reopen does not free it
            // twice; PQfinish accepts null.
            PQfinish(conn_);
            conn_ = nullptr;
            throw DbError("cannot connect to PostgreSQL: " + trimmed(message), false, true);
        }
        // Calls run and not exec, which could find the connection dead and come back here through
        // reopen.
        run("SET client_min_messages TO warning", {});
    }
    void reopen()
    {
        PQfinish(conn_);
        conn_ = nullptr;
        transactionOpen_ = false;
        open();
    }
    // Between statements an idle connection has nothing to say: anything readable on its socket is
    // the server ending it (a shutdown, a restart, an idle timeout) or the socket closed.
    bool idleAndAlive() const
    {
        if (!conn_ || PQstatus(conn_) != CONNECTION_OK) return false;
        pollfd p{PQsocket(conn_), POLLIN, 0};
        // A zero timeout makes poll return at once. Only 0, nothing to read, counts as alive; an
        // error (-1) leads to a new connection as well.
        return p.fd >= 0 && ::poll(&p, 1, 0) == 0;
    }

    DbResult run(std::string_view sql, const std::vector<DbValue>& params)
    {
        // Sized up front and alive until the call returns, because values holds pointers into
        // these strings.
        std::vector<std::string> texts(params.size());
        std::vector<const char*> values(params.size(), nullptr);
        std::vector<int> lengths(params.size(), 0);
        for (size_t i = 0; i < params.size(); ++i) {
            // A pointer left null is sent as SQL NULL, whereas an empty string keeps a valid
            // pointer and stays an empty string.
            if (std::holds_alternative<std::nullptr_t>(params[i])) continue;
            if (auto* n = std::get_if<int64_t>(&params[i]))
                texts[i] = std::to_string(*n);
            else
                texts[i] = std::get<std::string>(params[i]);
            values[i] = texts[i].c_str();
            lengths[i] = static_cast<int>(texts[i].size());
        }
        const std::string statement = toDollarPlaceholders(sql);
        // No types are given, so the server infers them from the statement; no formats are given
        // and the result format is 0, so text goes both ways.
        PGresult* res = PQexecParams(conn_, statement.c_str(), static_cast<int>(params.size()), nullptr,
                                     values.data(), lengths.data(), nullptr, 0);
        // Frees the result on every way out, including the throw below; PQclear accepts null.
        struct Clear {
            PGresult* r;
            ~Clear() { PQclear(r); }
        } clear{res};
        // A broken connection reports an unknown transaction state. Storing that as "none open"
        // would let exec reconnect and run the rest of a transaction outside it. A failed
        // transaction (INERROR) counts as open until it is rolled back.
        if (PQstatus(conn_) == CONNECTION_OK) {
            const PGTransactionStatusType t = PQtransactionStatus(conn_);
            transactionOpen_ = t == PQTRANS_INTRANS || t == PQTRANS_INERROR;
        }
        // libpq returns no result at all when it runs out of memory or cannot send the statement.
        const ExecStatusType status = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
            // 40001 serialization failure, 40P01 deadlock: worth another attempt.
            const bool busy = state && (std::strcmp(state, "40001") == 0 || std::strcmp(state, "40P01") == 0);
            // Either sign is enough: the server may announce its shutdown by SQLSTATE while libpq
            // still holds the connection to be good.
            const bool lost = PQstatus(conn_) != CONNECTION_OK || connectionState(state);
            throw DbError("postgresql: " + trimmed(PQerrorMessage(conn_)), busy, lost);
        }
        DbResult result;
        const int rows = PQntuples(res), cols = PQnfields(res);
        result.rows.reserve(rows);
        for (int r = 0; r < rows; ++r) {
            DbRow row;
            row.columns.reserve(cols);
            for (int c = 0; c < cols; ++c) {
                // PQgetvalue gives an empty string for NULL too, so only this test tells them
                // apart. Other values, numbers included, are stored as their text.
                if (PQgetisnull(res, r, c))
                    row.columns.emplace_back();
                else
                    row.columns.emplace_back(std::string(PQgetvalue(res, r, c), PQgetlength(res, r, c)));
            }
            result.rows.push_back(std::move(row));
        }
        const char* affected = PQcmdTuples(res);
        // PQcmdTuples gives "3" for an UPDATE of three rows and an empty string for statements
        // such as BEGIN, which count as 0.
        result.changes = affected && *affected ? std::stoll(affected) : 0;
        return result;
    }

    std::string conninfo_;
    PGconn* conn_ = nullptr;
    bool transactionOpen_ = false;  // as last known, kept when the connection breaks
};

class PostgresDatabase : public Database {
public:
    explicit PostgresDatabase(std::string conninfo) : conninfo_(std::move(conninfo)) {}
    std::unique_ptr<DbConnection> connect() override { return std::make_unique<PostgresConnection>(conninfo_); }
    Dialect dialect() const override { return Dialect::Postgres; }
    std::string describe() const override { return "postgresql " + withoutPassword(conninfo_); }

private:
    std::string conninfo_;
};
}  // namespace

std::unique_ptr<Database> makePostgresDatabase(const std::string& conninfo)
{
    return std::make_unique<PostgresDatabase>(conninfo);
}
