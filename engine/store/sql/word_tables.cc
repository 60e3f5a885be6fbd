/*
 * Stores and removes documents' words, going by the layout of the configured mode. Cache mode
 * sends records to the cache client under the word log lock; the other modes run SQL on one table
 * or on each length table. Storing deletes a document's old rows and inserts the new ones within
 * one database frame per table.
 */
#include "engine/store/sql/word_tables.h"

#include <string>

#include "engine/core/base/text.h"
#include "engine/core/db/db.h"
#include "engine/core/db/frame.h"
#include "engine/core/records/callbacks.h"
#include "engine/store/cache/client.h"
#include "engine/store/sql/word_inserter.h"

namespace quorvant {
namespace {

/// One statement carries a whole document, short of the 16 MiB that a server takes by default.
constexpr size_t kWholeDocumentLength = size_t{15} << 20;

/// Sends `before`, the table's name and `after` for each word table of the mode.
KvsStatus ExecuteOnWordTables(KvsWorker& worker, std::string_view before, std::string_view after) {
  const KvsWordLayout& layout = KvsWordLayoutOf(worker.config->DBMode);
  for (const size_t length : kLengthTables) {
    std::string statement(before);
    statement.append(KvsWordTableName(layout, length)).append(after);
    if (KvsDbExecute(worker, statement) != kDone) return kFailed;
    // Without length tables each pass would name the same table, so one is enough.
    if (!layout.by_length) break;
  }
  return kDone;
}

/// Replaces a document's rows in one table by the words that are `wanted`.
template <typename Wanted>
KvsStatus ReplaceWords(KvsWorker& worker, const std::string& table, int32_t url_id, size_t batch_length,
                       Wanted wanted) {
  KvsDbFrame frame(worker);
  if (frame.Begin() != kDone) return kFailed;
  if (KvsDbExecute(worker, KvsFormat("DELETE FROM %s WHERE url_id=%d", table.c_str(), url_id)) != kDone) {
    return kFailed;
  }
  KvsWordInserter rows(worker, table, "url_id", batch_length);
  for (const KvsWord& word : worker.words) {
    if (wanted(word) && rows.Add({url_id}, word.word, word.intag) != kDone) return kFailed;
  }
  // The waiting rows must be sent before the frame closes, or they would be lost. On a failure
  // Close is not called.
  return rows.Flush() == kDone ? frame.Close() : kFailed;
}

}  // namespace

KvsStatus KvsSaveDocumentWords(KvsWorker& worker, int32_t url_id, int32_t site_id, std::string_view category,
                               std::string_view tag) {
  const KvsConfig& config = *worker.config;
  if (config.DBMode == kModeCache) {
    const KvsResourceLock lock(config, kResourceWordLog);
    return KvsSendWordRecord(worker, url_id, site_id, category, tag);
  }
  return KvsWordLayoutOf(config.DBMode).by_length ? KvsSaveWordsByLength(worker, url_id)
                                                  : KvsSaveWordsOneTable(worker, url_id);
}

KvsStatus KvsSaveWordsOneTable(KvsWorker& worker, int32_t url_id) {
  const std::string table(KvsWordLayoutOf(worker.config->DBMode).table);
  // With multi-row INSERTs words whose `intag` is 0 are stored too; otherwise they are skipped.
  const bool takes_all = KvsDialectOf(worker.config->db_type).multi_row_insert;
  return ReplaceWords(worker, table, url_id, kWholeDocumentLength,
                      [takes_all](const KvsWord& word) { return takes_all || word.intag != 0; });
}

KvsStatus KvsSaveWordsByLength(KvsWorker& worker, int32_t url_id) {
  const KvsWordLayout& layout = KvsWordLayoutOf(worker.config->DBMode);
  // Tables that get no new word are visited as well, since old rows may have to go. Each has its
  // own frame, so a failure leaves the earlier tables already replaced.
  for (const size_t number : kLengthTables) {
    const auto belongs = [number](const KvsWord& word) {
      // A word of 13 bytes belongs to table 16, one of 40 bytes to table 32, and one of a single
      // byte to table 2.
      return word.intag != 0 && KvsLengthTableOf(word.word.size()) == number;
    };
    if (ReplaceWords(worker, KvsWordTableName(layout, number), url_id, kInsertBatchLength, belongs) !=
        kDone) {
      return kFailed;
    }
  }
  return kDone;
}

KvsStatus KvsRemoveDocumentWords(KvsWorker& worker, int32_t url_id) {
  if (worker.config->DBMode == kModeCache) {
    const KvsResourceLock lock(*worker.config, kResourceWordLog);
    return KvsSendDeleteRecord(worker, url_id);
  }
  return ExecuteOnWordTables(worker, "DELETE FROM ", KvsFormat(" WHERE url_id=%d", url_id));
}

KvsStatus KvsRemoveListedWords(KvsWorker& worker, std::string_view ids) {
  // `ids` goes into the statement as it stands, so it must hold at least one number.
  return ExecuteOnWordTables(worker, "DELETE FROM ", " WHERE url_id in (" + std::string(ids) + ")");
}

KvsStatus KvsWipeWordTables(KvsWorker& worker) {
  return ExecuteOnWordTables(worker, KvsDialectOf(worker.config->db_type).wipe, "");
}

}  // namespace quorvant
