#include "engine/store/sql/cross_words.h"

#include <string>

#include "engine/core/base/text.h"
#include "engine/core/db/db.h"
#include "engine/core/db/frame.h"
#include "engine/store/sql/url_table.h"
#include "engine/store/sql/word_inserter.h"

namespace quorvant {
namespace {

std::string_view CrossTable(const KvsWorker& worker) {
  return KvsWordLayoutOf(worker.config->DBMode).cross_table;
}

KvsStatus Delete(KvsWorker& worker, std::string_view where) {
  return KvsDbExecute(worker, std::string("DELETE FROM ").append(CrossTable(worker)).append(where));
}

/// `test` is what follows the name of either id column.
KvsStatus DeleteBothWays(KvsWorker& worker, const std::string& test) {
  if (!KvsUsesCrossWords(*worker.config)) return kDone;
  if (Delete(worker, " WHERE ref_id" + test) != kDone) return kFailed;
  return Delete(worker, " WHERE url_id" + test);
}

/// The words of one link stand together, and share one look-up.
KvsStatus ResolveTargets(KvsWorker& worker) {
  const KvsCrossWord* previous = nullptr;
  for (KvsCrossWord& entry : worker.cross_words) {
    const bool same_target = previous && previous->url == entry.url;
    // Asked of the table even where ids are checksums: the link may have no row, or one whose id another
    // took.
    entry.url_id = same_target ? previous->url_id : KvsFindUrlRow(worker, entry.url);
    if (KvsDbFailed(worker.db)) return kFailed;
    previous = &entry;
  }
  return kDone;
}

}  // namespace

KvsStatus KvsSaveCrossWords(KvsWorker& worker, int32_t ref_id) {
  worker.db.error = false;  // It is read below, perhaps before any statement is sent.
  if (KvsRemoveCrossWords(worker, 0, ref_id) == kFailed) return kFailed;
  if (worker.cross_words.empty()) return kDone;
  // Before the frame, whose lock would shut the url table out.
  if (ResolveTargets(worker) != kDone) return kFailed;

  KvsDbFrame frame(worker);
  if (frame.Lock(CrossTable(worker)) != kDone) return kFailed;
  KvsWordInserter rows(worker, CrossTable(worker), "ref_id,url_id", kInsertBatchLength);
  for (const KvsCrossWord& entry : worker.cross_words) {
    if (entry.intag == 0 || entry.url_id == 0) continue;
    if (rows.Add({ref_id, entry.url_id}, entry.word, entry.intag) != kDone) return kFailed;
  }
  return rows.Flush() == kDone ? frame.Close() : kFailed;
}

int KvsRemoveCrossWords(KvsWorker& worker, int32_t url_id, int32_t ref_id) {
  if (url_id != 0) return Delete(worker, KvsFormat(" WHERE url_id=%d", url_id));
  if (ref_id != 0) return Delete(worker, KvsFormat(" WHERE ref_id=%d", ref_id));
  return 0;
}

KvsStatus KvsRemoveCrossWordsBothWays(KvsWorker& worker, int32_t url_id) {
  return DeleteBothWays(worker, KvsFormat("=%d", url_id));
}

KvsStatus KvsRemoveListedCrossWords(KvsWorker& worker, std::string_view ids) {
  return DeleteBothWays(worker, " in (" + std::string(ids) + ")");
}

KvsStatus KvsWipeCrossWordTables(KvsWorker& worker) { return Delete(worker, ""); }

}  // namespace quorvant
