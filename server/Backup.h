// The backup command: a consistent copy of the SQLite store taken while the server runs.
#pragma once
#include <iosfwd>
#include <string>

// Copies the SQLite database `db` into `file` with SQLite's online backup (writers go on
// meanwhile), checks the copy and only then renames it into place, so `file` is never a half
// copy. A PostgreSQL target is refused with a pointer to pg_dump. Returns the exit status:
// 0 done, 1 the copy failed, 2 a wrong request.
int backupDatabase(const std::string& db, const std::string& file, std::ostream& out, std::ostream& err);
