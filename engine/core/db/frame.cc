/*
 * Puts an opening and a closing statement of the dialect around a run of statements. Begin, Lock
 * and OpenStep all open through Open, which sets `in_frame` in the handle and keeps the closing
 * text; OpenStep also leaves in `replay` what has to go first when the step is started anew. Close
 * sends the closing only while `in_frame` still stands: a flag cleared in between tells it that
 * the frame is gone.
 */
#include "engine/core/db/frame.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/db/db.h"

namespace quorvant {

KvsStatus KvsDbFrame::Begin() { return Open(KvsDialectOf(worker_.config->db_type).transaction); }

KvsStatus KvsDbFrame::Lock(std::string_view table) {
  if (!KvsDialectOf(worker_.config->db_type).locks_tables) return Begin();
  return Open({"LOCK TABLES " + std::string(table) + " WRITE", "UNLOCK TABLES"});
}

KvsStatus KvsDbFrame::BeginStep() { return OpenStep({}); }

KvsStatus KvsDbFrame::BeginWords() {
  if (!KvsWordsFrameStandsAlone(worker_)) return BeginStep();
  return OpenStep(KvsDialectOf(worker_.config->db_type).words_isolation);
}

KvsStatus KvsDbFrame::OpenStep(std::string_view isolation) {
  const KvsFrameTexts& texts = KvsDialectOf(worker_.config->db_type).step;
  const bool opens = worker_.config->use_locks && !texts.opening.empty();
  std::vector<std::string>& replay = worker_.db.replay;
  // The isolation holds for the next transaction on its connection only, which must be this frame's: an
  // opening that meets a lost connection is sent again behind it, as the whole frame is later on.
  if (opens && !isolation.empty()) {
    if (KvsDbExecute(worker_, isolation) != kDone) return kFailed;
    replay.assign(1, std::string(isolation));
  }
  if (Open(texts) != kDone) {
    replay.clear();
    worker_.db.in_frame = false;
    return kFailed;
  }
  // Open also returns kDone when it has sent nothing; `in_frame` is then off, and no start is
  // noted for replay.
  if (worker_.db.in_frame) {
    replay.clear();
    if (!isolation.empty()) replay.emplace_back(isolation);
    replay.emplace_back(texts.opening);
  }
  return kDone;
}

KvsStatus KvsDbFrame::Open(const KvsFrameTexts& texts) {
  if (!worker_.config->use_locks || texts.opening.empty()) return kDone;
  if (KvsDbExecute(worker_, texts.opening) != kDone) return kFailed;
  worker_.db.in_frame = true;
  closing_ = texts.closing;
  return kDone;
}

KvsStatus KvsDbFrame::Close() {
  KvsDb& db = worker_.db;
  // Emptying `closing_` lets the destructor run after an explicit Close without a second closing
  // or a change to `lost_`.
  const std::string_view closing = std::exchange(closing_, {});
  if (!closing.empty()) lost_ = !db.in_frame;
  if (!closing.empty() && db.in_frame) {
    // A closing that succeeds would hide the earlier failure, so its flag and text are put back
    // afterwards.
    const bool failed_before = db.error;
    std::string first_error = db.error_text;
    if (KvsDbExecute(worker_, closing) != kDone) {
      KvsDbDisconnect(db);
      lost_ = true;
    }
    db.in_frame = false;
    db.replay.clear();
    if (failed_before) {
      db.error = true;
      db.error_text = std::move(first_error);
    }
  }
  return db.error ? kFailed : kDone;
}

bool KvsWordsFrameStandsAlone(KvsWorker& worker) {
  const KvsDialect& dialect = KvsDialectOf(worker.config->db_type);
  if (!worker.config->use_locks || dialect.step.opening.empty() || dialect.words_isolation_refused.empty()) {
    return true;
  }
  std::optional<bool>& refused = worker.db.words_isolation_refused;
  // A failed question stores nothing, so the next call asks again. An answer without rows counts
  // as not refused.
  if (!refused) {
    const KvsDbResult answer = KvsDbQuery(worker, dialect.words_isolation_refused);
    if (KvsDbFailed(worker.db)) return false;
    refused = KvsDbCell(answer, 0, 0) == "1";
  }
  return !*refused;
}

}  // namespace quorvant
