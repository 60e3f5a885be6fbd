#include "engine/core/db/frame.h"

#include <string>
#include <utility>

#include "engine/core/db/db.h"

namespace quorvant {

KvsStatus KvsDbFrame::Begin() { return Open(KvsDialectOf(worker_.config->db_type).transaction); }

KvsStatus KvsDbFrame::Lock(std::string_view table) {
  if (!KvsDialectOf(worker_.config->db_type).locks_tables) return Begin();
  return Open({"LOCK TABLES " + std::string(table) + " WRITE", "UNLOCK TABLES"});
}

KvsStatus KvsDbFrame::BeginStep() {
  const KvsFrameTexts& texts = KvsDialectOf(worker_.config->db_type).step;
  if (Open(texts) != kDone) return kFailed;
  if (worker_.db.in_frame) worker_.db.replay.assign(1, std::string(texts.opening));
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
  const std::string_view closing = std::exchange(closing_, {});
  if (!closing.empty()) lost_ = !db.in_frame;
  if (!closing.empty() && db.in_frame) {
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

}  // namespace quorvant
