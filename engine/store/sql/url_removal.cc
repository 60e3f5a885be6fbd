// The operations of url_table.h that remove rows, along with all that hangs on them.
#include <string>

#include "engine/core/base/text.h"
#include "engine/core/db/db.h"
#include "engine/core/records/callbacks.h"
#include "engine/store/cache/client.h"
#include "engine/store/sql/cross_words.h"
#include "engine/store/sql/restrictions.h"
#include "engine/store/sql/robots_table.h"
#include "engine/store/sql/url_table.h"
#include "engine/store/sql/word_tables.h"

namespace quorvant {
namespace {

// Bounds the id list of a single statement, and the rows held in memory at a time.
constexpr int kRemovalBatchSize = 128;

// Words go before the url rows, so a failure among them leaves the url table whole. The robots
// rules are wiped as well, which a restricted removal does not do.
KvsStatus WipeEverything(KvsWorker& worker) {
  if (KvsUsesCrossWords(*worker.config) && KvsWipeCrossWordTables(worker) != kDone) return kFailed;
  if (KvsWipeWordTables(worker) != kDone || KvsWipeUrlTable(worker) != kDone) return kFailed;
  return KvsWipeRobotRules(worker);
}

// The lock covers the opening alone and is released on return. A failure leaves its message in the
// worker's database error text.
KvsStatus OpenWordLogs(KvsWorker& worker) {
  const KvsResourceLock lock(*worker.config, kResourceWordLog);
  return KvsOpenWordLogs(*worker.config, worker.db.error_text);
}

KvsStatus RemoveOneByOne(KvsWorker& worker, const KvsDbResult& batch) {
  for (const KvsDbRow& row : batch) {
    if (KvsRemoveUrl(worker, row.Int(0)) != kDone) return kFailed;
  }
  return kDone;
}

// The url rows go last because the selection finds the documents through them: after a failure in
// the words, the same rows are selected again by the next run.
KvsStatus RemoveTogether(KvsWorker& worker, const KvsDbResult& batch) {
  const std::string ids = KvsJoinIds(batch, 0);
  if (KvsRemoveListedCrossWords(worker, ids) != kDone || KvsRemoveListedWords(worker, ids) != kDone)
    return kFailed;
  return KvsDbExecute(worker, "DELETE FROM url WHERE rec_id in (" + ids + ")");
}

}  // namespace

KvsStatus KvsRemoveUrl(KvsWorker& worker, int32_t url_id) {
  // Refused before any statement is sent.
  if (url_id == 0) return kNoUrl;
  if (KvsRemoveCrossWordsBothWays(worker, url_id) != kDone) return kFailed;
  if (KvsRemoveDocumentWords(worker, url_id) != kDone) return kFailed;
  return KvsDbExecute(worker, KvsFormat("DELETE FROM url WHERE rec_id=%d", url_id));
}

KvsStatus KvsRemoveLimitedUrls(KvsWorker& worker) {
  const std::string limits = KvsJoinRestrictions(*worker.config, KvsLimitOrder::kWithTime);
  if (limits.empty()) return WipeEverything(worker);

  const bool cache_mode = worker.config->DBMode == kModeCache;
  // The first condition gives the " AND ..." clauses something to follow. It also keeps out a row
  // with id 0, which KvsRemoveUrl would refuse, ending the loop as a failure.
  const std::string selection =
      "SELECT rec_id FROM url WHERE rec_id<>0 " + limits + KvsFormat(" LIMIT %d", kRemovalBatchSize);
  // The same selection is sent each time, without an offset, since removed rows no longer match:
  // 300 rows go as 128, 128 and 44, and a fourth, empty batch ends the loop.
  for (bool first = true;; first = false) {
    const KvsDbResult batch = KvsDbQuery(worker, selection);
    if (KvsDbFailed(worker.db)) return kFailed;
    if (batch.empty()) return kDone;
    // Opened once, and not at all when nothing matches.
    if (cache_mode && first && OpenWordLogs(worker) != kDone) return kFailed;
    if ((cache_mode ? RemoveOneByOne(worker, batch) : RemoveTogether(worker, batch)) != kDone) return kFailed;
  }
}

KvsStatus KvsWipeUrlTable(KvsWorker& worker) { return KvsDbExecute(worker, "DELETE FROM url"); }

}  // namespace quorvant
