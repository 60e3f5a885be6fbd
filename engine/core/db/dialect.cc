#include "engine/core/db/dialect.h"

namespace quorvant {
namespace {

constexpr KvsFrameTexts kCommits = {"COMMIT", "COMMIT"};

constexpr KvsDialect kPlainDialect;

constexpr KvsDialect kDialects[] = {
    {.type = kDbMysql,
     .quoting = KvsQuoting::kMysql,
     .step = {"START TRANSACTION", "COMMIT"},
     .words_isolation = "SET TRANSACTION ISOLATION LEVEL READ COMMITTED",
     // At that level InnoDB's changes can be logged as rows only, which a STATEMENT binary log cannot hold.
     .words_isolation_refused = "SELECT @@log_bin AND @@sql_log_bin AND @@binlog_format='STATEMENT'",
     // A lock wait that times out undoes the whole transaction where the server starts with
     // innodb_rollback_on_timeout, and the statement alone where it does not.
     .transaction_open = "SELECT @@in_transaction",
     .locks_tables = true,
     .multi_row_insert = true},
    {.type = kDbMsql, .ids = KvsIdSource::kSeqColumn},
    {.type = kDbPgsql,
     .transaction = {"BEGIN WORK", "END WORK"},
     .url_lock = "LOCK url",
     .like_needs_concatenation = true},
    {.type = kDbSolid, .ids = KvsIdSource::kSequence},
    {.type = kDbOracle,
     .quoting = KvsQuoting::kDoubling,
     .ids = KvsIdSource::kSequence,
     .transaction = kCommits,
     .wipe = "TRUNCATE TABLE "},
    {.type = kDbIbase, .quoting = KvsQuoting::kDoubling},
    {.type = kDbMssql, .quoting = KvsQuoting::kDoubling},
    {.type = kDbSapdb,
     .quoting = KvsQuoting::kDoubling,
     .ids = KvsIdSource::kSequence,
     .transaction = kCommits},
};

}  // namespace

const KvsDialect& KvsDialectOf(KvsDbType type) {
  for (const KvsDialect& dialect : kDialects) {
    if (dialect.type == type) return dialect;
  }
  return kPlainDialect;
}

}  // namespace quorvant
