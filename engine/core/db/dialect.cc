#include "engine/core/db/dialect.h"

namespace quorvant {
namespace {

constexpr KvsFrameTexts kCommits = {"COMMIT", "COMMIT"};

constexpr KvsDialect kPlainDialect;

constexpr KvsDialect kDialects[] = {
    {.type = kDbMysql,
     .quoting = KvsQuoting::kMysql,
     .step = {"START TRANSACTION", "COMMIT"},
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
