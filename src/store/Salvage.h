#pragma once
// Opening the database file with its check, and the rebuild of a damaged file. Used by Store::open.

#include "core/Clock.h"
#include "core/Result.h"
#include "store/Sqlite.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace kelvarin {

struct SalvageHooks {
  int busy_timeout_ms = 5000;
  std::function<void(std::string_view line)> report;  // one line, without its line end
  std::function<std::error_code(const std::filesystem::path&, const std::filesystem::path&)> rename;
};

enum class CheckOutcome {
  Passed,      // "PRAGMA quick_check(1)" said "ok"
  NotChecked,  // the file was busy or locked by another connection, or the check failed otherwise
               // without a sign of damage: it is used as it is
  Damaged,     // damage reported (a problem report, CORRUPT, NOTADB or IOERR)
  ReadOnly,    // the file or its folder cannot be written (READONLY, CANTOPEN, PERM)
  DiskFull,    // the disk is full (FULL, or an I/O error for want of space): nothing says it is damaged
};

// Runs the quick integrity check, asked to stop at its first problem.
CheckOutcome check_database(sqlite::Connection& db);

// The first of the program's tables that the file holds with other columns than the program's,
// described as "history (video_id, json)"; none when every one that is there matches. Such a file is treated as
// damaged: every statement on that table fails.
std::optional<std::string> mismatched_table(sqlite::Connection& db);

// Opens `path`; when its check finds damage (or a table of other columns), announces it and
// rebuilds it: every readable row of the current tables goes into "<path>.rebuild" (extension "db"
// replaced by "db.rebuild"), the damaged file moves to its dated name and the rebuild takes its
// place; a last notice names where the damaged file went and how many rows of each table were
// saved. A file that is damaged even in its header's page count (cut short) is read leniently. When
// the rebuild cannot be made, or cannot be put in place, the damaged database is used as it is and
// nothing is lost.
// When `path` is missing but an earlier session's "<path>.rebuild" is there (that session could
// not rename it), the rebuild file is moved to `path` first, or used where it is when it is in use
// elsewhere or cannot be moved. Fails when the file cannot be opened at all, cannot be written
// because it or its folder is read-only, or the disk is full ("open db: ... the disk is full"); the
// file is then left as it is.
Result<sqlite::Connection> open_checked_database(const std::filesystem::path& path, const Clock& clock,
                                                 const SalvageHooks& hooks);

// The rebuild of open_checked_database() for a database whose check, run later, found damage:
// announces it ("kelvarin: the database failed its check, rebuilding it") and rebuilds the file of
// `damaged` as above, which must be the last connection to it this process holds open. Returns the
// connection to the database then in place.
Result<sqlite::Connection> rebuild_damaged_database(sqlite::Connection damaged, const Clock& clock,
                                                    const SalvageHooks& hooks);

// The damaged copy's name for a salvage at `when`: the extension replaced by
// "db.damaged-" and the local date and time as "%Y%m%d-%H%M%S".
std::filesystem::path damaged_copy_path(const std::filesystem::path& db_path,
                                        std::chrono::system_clock::time_point when);

}  // namespace kelvarin
