#include "engine/core/db/db.h"

#include <errmsg.h>
#include <fcntl.h>
#include <mysql.h>
#include <mysqld_error.h>

#include <algorithm>
#include <ctime>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/base/text.h"
#include "engine/core/db/dialect.h"

namespace quorvant {
namespace {

constexpr char kDefaultDatabase[] = "zendrik";
constexpr int kMaxConnectionLosses = 2;
constexpr int kMaxDeadlocks = 20;

// The server must read a literal the way it was quoted, whatever its own defaults are.
constexpr char kSessionWithEscapes[] =
    "SET NAMES binary, sql_mode=REPLACE(@@sql_mode,'NO_BACKSLASH_ESCAPES','')";
constexpr char kSessionWithoutEscapes[] =
    "SET NAMES binary, sql_mode=CONCAT(@@sql_mode,',NO_BACKSLASH_ESCAPES')";

struct FreeRows {
  void operator()(MYSQL_RES* rows) const { mysql_free_result(rows); }
};
using StoredRows = std::unique_ptr<MYSQL_RES, FreeRows>;

const char* TextOrNull(const std::optional<std::string>& text) { return text ? text->c_str() : nullptr; }

bool IsConnectionLoss(unsigned error) {
  return error == CR_SERVER_LOST || error == CR_SERVER_GONE_ERROR || error == ER_SERVER_SHUTDOWN ||
         error == ER_CONNECTION_KILLED;
}

/// Records the last error of the open handle and returns its number.
unsigned TakeError(KvsDb& db) {
  KvsDbFormatError(db);
  const unsigned error = mysql_errno(db.handle.get());
  return error != 0 ? error : CR_UNKNOWN_ERROR;
}

/// 0, or the number of the error that was recorded.
unsigned Connect(KvsDb& db, const KvsConfig& config) {
  // Left to mysql_init, this would run in several threads at once.
  static const bool library_ready = mysql_library_init(0, nullptr, nullptr) == 0;

  KvsDbDisconnect(db);
  db.handle = {library_ready ? mysql_init(nullptr) : nullptr, mysql_close};
  MYSQL* const handle = db.handle.get();
  if (!handle) {
    db.error_text = KvsFormat("#%d: %s", CR_UNKNOWN_ERROR, "Can't initialise the client library");
    return CR_UNKNOWN_ERROR;
  }
  const bool doubling = KvsDialectOf(config.db_type).quoting == KvsQuoting::kDoubling;
  mysql_options(handle, MYSQL_INIT_COMMAND, doubling ? kSessionWithoutEscapes : kSessionWithEscapes);
  if (!mysql_real_connect(
          handle, TextOrNull(config.db_host), TextOrNull(config.db_user), TextOrNull(config.db_password),
          config.db_name ? config.db_name->c_str() : kDefaultDatabase, config.db_port, nullptr, 0)) {
    const unsigned error = TakeError(db);
    KvsDbDisconnect(db);
    return error;
  }
  fcntl(mysql_get_socket(handle), F_SETFD, FD_CLOEXEC);
  return 0;
}

/// One attempt on the open connection: 0, or the number of the error that was recorded.
unsigned Attempt(KvsDb& db, std::string_view statement, StoredRows& result) {
  MYSQL* const handle = db.handle.get();
  if (mysql_real_query(handle, statement.empty() ? "" : statement.data(), statement.size()) != 0) {
    return TakeError(db);
  }
  StoredRows rows(mysql_store_result(handle));
  if (!rows && mysql_field_count(handle) != 0) return TakeError(db);
  // A stored procedure gives further results, and the connection takes no statement until they are read.
  while (mysql_more_results(handle)) {
    if (mysql_next_result(handle) > 0) return TakeError(db);
    mysql_free_result(mysql_store_result(handle));
  }
  result = std::move(rows);
  return 0;
}

bool IsFailure(unsigned error) { return error != 0 && error != ER_DUP_ENTRY && error != ER_DUP_KEY; }

/// Sends a step's frame again after the server undid it: its opening and its statements. 0, or the error.
unsigned Replay(KvsDb& db, const std::vector<std::string>& frame) {
  for (const std::string& statement : frame) {
    StoredRows ignored;
    if (const unsigned error = Attempt(db, statement, ignored); IsFailure(error)) return error;
  }
  return 0;
}

/// After a statement that failed inside a step's frame: whether the server has kept the frame's transaction,
/// having undone that statement alone. Where it cannot say, the connection is closed, which ends the
/// transaction for certain. The error text stays that of the failure.
bool KeepsTransaction(KvsWorker& worker) {
  KvsDb& db = worker.db;
  const std::string_view question = KvsDialectOf(worker.config->db_type).transaction_open;
  if (question.empty()) return true;
  const std::string failure = db.error_text;
  StoredRows answer;
  const unsigned error = Attempt(db, question, answer);
  db.error_text = failure;
  const MYSQL_ROW row = error == 0 && answer ? mysql_fetch_row(answer.get()) : nullptr;
  if (!row) KvsDbDisconnect(db);
  return row && row[0] && std::string_view(row[0]) == "1";
}

unsigned Send(KvsWorker& worker, std::string_view statement, StoredRows& result) {
  KvsDb& db = worker.db;
  // Inside a step's frame the whole frame is sent again; inside any other, nothing is.
  std::vector<std::string> frame = std::move(db.replay);
  const bool replays = !frame.empty();
  const bool may_repeat = !db.in_frame || replays;
  bool undone = false;
  int losses = 0;
  int deadlocks = 0;
  for (;;) {
    if (!db.handle) {
      if (const unsigned error = Connect(db, *worker.config)) return error;
    }
    unsigned error = undone ? Replay(db, frame) : 0;
    const bool replay_failed = error != 0;
    if (!replay_failed) error = Attempt(db, statement, result);
    bool repeat = false;
    if (IsConnectionLoss(error)) {
      KvsDbDisconnect(db);
      std::this_thread::sleep_for(db.retry_pause);
      repeat = ++losses < kMaxConnectionLosses;
    } else if (error == ER_LOCK_DEADLOCK) {
      repeat = ++deadlocks < kMaxDeadlocks;
    }
    if (repeat && may_repeat) {
      undone = replays;
      continue;
    }
    if (replays && !IsConnectionLoss(error) && error != ER_LOCK_DEADLOCK && !replay_failed &&
        (!IsFailure(error) || KeepsTransaction(worker))) {
      if (!IsFailure(error)) frame.emplace_back(statement);
      db.replay = std::move(frame);
      db.in_frame = true;
    } else if (replays) {
      // The server has undone the frame, or holds a part of it that the caller would take for the whole; the
      // rest of the step runs without one.
      if (replay_failed) KvsDbDisconnect(db);
      db.in_frame = false;
    }
    return error;
  }
}

}  // namespace

KvsDb KvsDbCreate() { return {}; }

void KvsDbDestroy(KvsWorker& worker) { worker.db = KvsDbCreate(); }

int KvsDbConnect(KvsWorker& worker) {
  worker.db.error = Connect(worker.db, *worker.config) != 0;
  return worker.db.error ? 1 : 0;
}

void KvsDbDisconnect(KvsDb& db) {
  db.handle.reset();
  db.in_frame = false;
  db.replay.clear();
  db.words_isolation_refused.reset();
}

unsigned KvsDbSend(KvsWorker& worker, std::string_view statement, KvsDbResult& result) {
  StoredRows rows;
  const unsigned error = Send(worker, statement, rows);
  if (error == 0) result = KvsDbResult(rows.release());
  return error;
}

KvsDbResult KvsDbQuery(KvsWorker& worker, std::string_view statement) {
  KvsDbResult result;
  worker.db.error = IsFailure(KvsDbSend(worker, statement, result));
  return result;
}

KvsStatus KvsDbScan(KvsWorker& worker, std::string_view statement, const KvsDbVisitor& visit) {
  StoredRows rows;
  worker.db.error = IsFailure(Send(worker, statement, rows));
  if (!rows) return KvsDbFailed(worker.db) ? kFailed : kDone;
  std::vector<std::string_view> cells(mysql_num_fields(rows.get()));
  while (KvsDbFetchCells(rows.get(), cells)) visit(KvsDbRow(cells));
  return kDone;
}

KvsStatus KvsDbExecute(KvsWorker& worker, std::string_view statement) {
  KvsDbQuery(worker, statement);
  return KvsDbFailed(worker.db) ? kFailed : kDone;
}

void KvsDbFormatError(KvsDb& db) {
  if (!db.handle) return;
  db.error_text = KvsFormat("#%u: %s", mysql_errno(db.handle.get()), mysql_error(db.handle.get()));
}

int32_t KvsNow() { return KvsTimeAfter(0); }

int32_t KvsTimeAfter(int32_t period) {
  const int64_t sum = int64_t{std::time(nullptr)} + period;
  return static_cast<int32_t>(std::min<int64_t>(sum, std::numeric_limits<int32_t>::max()));
}

}  // namespace quorvant
