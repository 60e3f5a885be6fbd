/*
 * Hands out due URLs one at a time from a batch in the configuration, and fetches the next batch
 * when that one is used up. A refill selects the due rows, puts robots files in front and moves
 * the rows' `next_index_time` ahead, all within one frame, so that the selection and the lease
 * stay together under its lock.
 */
#include "engine/store/sql/targets.h"

#include <algorithm>
#include <string>
#include <utility>

#include "engine/core/base/text.h"
#include "engine/core/db/db.h"
#include "engine/core/db/frame.h"
#include "engine/core/url/url.h"
#include "engine/store/sql/restrictions.h"

namespace quorvant {
namespace {

constexpr char kSelectDueRows[] =
    "SELECT url,rec_id,docsize,status,last_index_time,hops,crc32,last_mod_time FROM url "
    "WHERE next_index_time<=%d ";
// Positions in the column list of kSelectDueRows; the two must change together.
enum Column : size_t { kUrl, kRecId, kDocSize, kStatus, kLastIndexTime, kHops, kCrc32, kLastModTime };

KvsDocument ReadTarget(const KvsDbRow& row) {
  KvsDocument target;
  target.url = row[kUrl];
  target.rec_id = row.Int(kRecId);
  target.docsize = row.Int(kDocSize);
  target.status = row.Int(kStatus);
  target.last_index_time = row.Int(kLastIndexTime);
  target.hops = row.Int(kHops);
  target.crc32 = row.Int(kCrc32);
  target.last_mod_time = row.Long(kLastModTime);
  return target;
}

// Such a row goes ahead of the rest of its batch, which keeps the order asked for: the rules of a site are
// then read before the pages that came due with them, whatever their ids.
bool IsRobotsFile(const KvsDocument& target) { return KvsIsWebRobotsFile(target.url); }

std::string OrderText(int flags) {
  std::string order = flags & kFlagOrderByTime ? " ORDER BY next_index_time" : "";
  // Both flags give " ORDER BY next_index_time, hops ASC ", where hops only decide between equal
  // times. Without a flag the database chooses the order.
  if (flags & kFlagOrderByHops) order += order.empty() ? " ORDER BY hops ASC " : ", hops ASC ";
  return order;
}

/// Keeps other connections from selecting the same rows before they are leased.
KvsStatus LockUrlTable(KvsWorker& worker, KvsDbFrame& frame) {
  const KvsDialect& dialect = KvsDialectOf(worker.config->db_type);
  if (dialect.locks_tables) return frame.Lock("url");
  if (dialect.url_lock.empty() || !worker.config->use_locks) return kDone;
  // The lock statement follows Begin, so that it is part of the frame's transaction.
  return frame.Begin() == kDone ? KvsDbExecute(worker, dialect.url_lock) : kFailed;
}

KvsStatus Refill(KvsWorker& worker, int flags) {
  KvsConfig& config = *worker.config;
  // Dropped before anything can fail, so that a failed refill leaves an empty batch and no old
  // targets.
  KvsDropTargetCache(config);
  KvsDbFrame frame(worker);
  if (LockUrlTable(worker, frame) != kDone) return kFailed;

  const KvsDbResult rows = KvsDbQuery(
      worker, KvsFormat(kSelectDueRows, KvsNow()) + KvsJoinRestrictions(config, KvsLimitOrder::kWithoutTime) +
                  OrderText(flags) + KvsFormat(" LIMIT %zu", kTargetBatchSize));
  for (const KvsDbRow& row : rows) config.targets.push_back(ReadTarget(row));
  std::stable_partition(config.targets.begin(), config.targets.end(), IsRobotsFile);
  // Without rows the id list would be empty, and "in ()" is not valid standard SQL.
  if (!rows.empty()) {
    KvsDbExecute(worker, KvsFormat("UPDATE url SET next_index_time=%d WHERE rec_id in (%s)",
                                   KvsTimeAfter(kTargetLease), KvsJoinIds(rows, kRecId).c_str()));
  }
  return frame.Close();
}

}  // namespace

std::optional<KvsDocument> KvsTakeNextTarget(KvsWorker& worker, int flags) {
  KvsConfig& config = *worker.config;
  // Also true before the first batch and after a drop, when both sides are 0.
  if (config.target_next >= config.targets.size()) {
    if (Refill(worker, flags) != kDone || config.targets.empty()) return std::nullopt;
  }
  // The document is moved out and its emptied slot stays in the vector; the index has passed it
  // and does not come back.
  return std::move(config.targets[config.target_next++]);
}

void KvsDropTargetCache(KvsConfig& config) {
  config.targets.clear();
  // Reset along with the list: an old index of 250 would make a new batch of 250 look used up.
  config.target_next = 0;
}

}  // namespace quorvant
