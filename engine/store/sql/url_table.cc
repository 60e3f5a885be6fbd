/*
 * Builds the SQL that adds, updates and looks up rows of the url table, one statement at a time
 * through the worker's database handle. Texts pass through one helper that cuts and quotes them,
 * so callers hand them over plain. A row starts with status 0 and a zero checksum, and a visit
 * later overwrites it either as an indexed document or as a copy. The copy's zero size keeps it
 * out of the search for originals, which compares checksum, size and content type.
 */
#include "engine/store/sql/url_table.h"

#include <algorithm>
#include <cinttypes>
#include <optional>
#include <string>

#include "engine/core/base/crc32.h"
#include "engine/core/base/text.h"
#include "engine/core/db/db.h"
#include "engine/core/db/dialect.h"
#include "engine/core/records/log.h"
#include "engine/store/sql/restrictions.h"

namespace quorvant {
namespace {

constexpr size_t kMaxSequencedUrlLength = 127;
constexpr size_t kMaxLabelLength = kMaxLineLength;  ///< Of a tag or a category.

/// The literal of the first `limit` bytes of `text`.
std::string Literal(const KvsWorker& worker, std::string_view text, size_t limit = std::string_view::npos) {
  // The cut comes before the quoting, so `limit` counts bytes of the plain text and can't split an
  // escape or drop the closing quote.
  return KvsSqlLiteral(worker.config->db_type, text.substr(0, limit));
}

std::string ContentTypeLiteral(const KvsWorker& worker, std::string_view content_type) {
  // Rows are written and compared through this one form, so KvsFindOriginal can match what the
  // updates stored. Trimming after the cut also removes a space that the cut left at the end.
  return Literal(worker, KvsTrimSetRight(content_type.substr(0, kMaxContentTypeLength), " "));
}

/// The number in the first cell, or 0.
int32_t FirstNumber(const KvsDbResult& result) { return result.empty() ? 0 : result[0].Int(0); }

// The column is signed, so the upper half of the checksums gives negative ids: 0xFFFFFFFF becomes
// -1. Adding and resolving must both go through here to agree on an id.
int32_t Crc32Id(std::string_view url) { return static_cast<int32_t>(KvsComputeCrc32(url)); }

/// Checks that the row `id` holds `url`, which was just added under its checksum. One of another URL with the
/// same checksum keeps that id, and `url` is then logged and left without a row.
KvsStatus CheckOwnId(KvsWorker& worker, std::string_view url, int32_t id) {
  const KvsDbResult rows = KvsDbQuery(worker, KvsFormat("SELECT url FROM url WHERE rec_id=%d", id));
  if (KvsDbFailed(worker.db)) return kFailed;
  // A collision is logged but still ends in kDone, so the caller can't tell it from a stored URL
  // by the status.
  if (!rows.empty() && rows[0][0] != url) {
    KvsLogForWorker(worker, kLogError, "URL id %d of %s is taken by %s", id, std::string(url).c_str(),
                    std::string(rows[0][0]).c_str());
  }
  return kDone;
}

}  // namespace

KvsStatus AddURL(KvsWorker& worker, std::string_view url, int32_t referrer, int32_t hops,
                 std::string_view tag, std::string_view category) {
  const auto link = [&](size_t limit) {
    return Literal(worker, url, limit) + KvsFormat(",%d,%d", referrer, hops);
  };
  // `columns` and `values` must list the same things in the same order; the shared tail follows
  // both. The clock is read once, so the two times are equal: at 1000 the tail begins
  // `,0,1000,1000,0,`.
  const auto insert = [&](const std::string& columns, const std::string& values) {
    const int32_t now = KvsNow();
    return KvsDbExecute(worker, "INSERT INTO url (" + columns +
                                    ",crc32,last_index_time,next_index_time,status,tag,category) VALUES (" +
                                    values + KvsFormat(",0,%d,%d,0,", now, now) +
                                    Literal(worker, tag, kMaxLabelLength) + "," +
                                    Literal(worker, category, kMaxLabelLength) + ")");
  };
  if (worker.config->UseCRC32UrlId) {
    const int32_t id = Crc32Id(url);
    // The insert also succeeds when a row is already there, so its status doesn't prove that the
    // id belongs to this URL. That is why the row is read back.
    if (insert("rec_id,url,referrer,hops", KvsFormat("%d,", id) + link(url.size())) != kDone) return kFailed;
    return CheckOwnId(worker, url, id);
  }
  const KvsIdSource ids = KvsDialectOf(worker.config->db_type).ids;
  if (ids == KvsIdSource::kSeqColumn) {
    const int32_t id = FirstNumber(KvsDbQuery(worker, "SELECT _seq FROM url"));
    // A failed query also comes out as 0 above, so the flag must be asked before the number is
    // used as an id.
    if (KvsDbFailed(worker.db)) return kFailed;
    return insert("url,referrer,hops,rec_id", link(url.size()) + KvsFormat(",%d", id));
  }
  if (ids == KvsIdSource::kSequence) {
    // The database draws the number inside the INSERT itself, so no query goes ahead of it.
    return insert("url,referrer,hops,rec_id", link(kMaxSequencedUrlLength) + ",next_url_id.nextval");
  }
  // `rec_id` is not named here: the database has to fill it in.
  return insert("url,referrer,hops", link(url.size()));
}

int32_t KvsResolveUrlId(KvsWorker& worker, std::string_view url) {
  if (worker.config->UseCRC32UrlId) return Crc32Id(url);
  return KvsFindUrlRow(worker, url);
}

int32_t KvsFindUrlRow(KvsWorker& worker, std::string_view url) {
  // No row and a failed query both give 0; only the handle's error flag tells them apart.
  return FirstNumber(KvsDbQuery(worker, "SELECT rec_id FROM url WHERE url=" + Literal(worker, url)));
}

KvsStatus KvsSetUrlStatus(KvsWorker& worker, int32_t rec_id, int32_t status, int32_t period) {
  return KvsDbExecute(worker, KvsFormat("UPDATE url SET status=%d,next_index_time=%d WHERE rec_id=%d", status,
                                        KvsTimeAfter(period), rec_id));
}

// Apart from `last_index_time`, every column here is written whatever `changed` says. A field left
// at its default therefore overwrites the stored value with an empty text or 0.
KvsStatus KvsWriteIndexedUrl(KvsWorker& worker, const KvsIndexedUrl& row) {
  std::string statement = KvsFormat("UPDATE url SET status=%d,last_mod_time=%" PRId64 ",next_index_time=%d",
                                    row.status, row.last_mod_time, KvsTimeAfter(row.period));
  if (row.changed) statement += KvsFormat(",last_index_time=%d", KvsNow());
  statement += ",tag=" + Literal(worker, row.tag, kMaxLabelLength);
  statement += ",txt=" + Literal(worker, row.txt, kMaxExcerptLength);
  statement += ",title=" + Literal(worker, row.title, kMaxTitleLength);
  statement += ",content_type=" + ContentTypeLiteral(worker, row.content_type);
  statement += KvsFormat(",docsize=%d", row.docsize);
  statement += ",keywords=" + Literal(worker, row.keywords, kMaxKeywordsLength);
  statement += ",description=" + Literal(worker, row.description, kMaxDescriptionLength);
  statement += KvsFormat(",crc32=%d", row.crc32);
  statement += ",lang=" + Literal(worker, row.lang, kLanguageCodeLength);
  statement += ",category=" + Literal(worker, row.category, kMaxLabelLength);
  statement += KvsFormat(" WHERE rec_id=%d", row.rec_id);
  return KvsDbExecute(worker, statement);
}

int32_t KvsFindOriginal(KvsWorker& worker, int32_t crc32, int32_t docsize, std::string_view content_type,
                        const KvsOriginalTest& counts) {
  // AddURL stores a checksum of 0, so 0 stands for no known content and must not match.
  if (crc32 == 0 || docsize == 0)
    return 0;  // A size of 0 would find just the rows that are marked as copies.
  const KvsDbResult rows = KvsDbQuery(
      worker,
      KvsFormat("SELECT rec_id,url FROM url WHERE crc32=%d AND (status=200 OR status=304 OR status=206) "
                "AND docsize=%d AND content_type=",
                crc32, docsize) +
          ContentTypeLiteral(worker, content_type));
  // Ids can be negative, so 0 can't serve as the starting value. With rows 7 and -12 the least
  // goes from 7 to -12; with 7 alone, a start at 0 would wrongly win.
  std::optional<int32_t> least;
  for (const KvsDbRow& row : rows) {
    if (counts(row.Int(0), row[1])) least = std::min(least.value_or(row.Int(0)), row.Int(0));
  }
  return least.value_or(0);
}

KvsStatus KvsWriteDuplicateUrl(KvsWorker& worker, int32_t rec_id, int32_t status, int32_t period,
                               std::string_view content_type, int64_t last_mod_time, int32_t crc32) {
  // The size of 0 is the mark of a copy. The real checksum is kept, yet KvsFindOriginal never
  // returns this row, so a copy is not named as the original of another.
  return KvsDbExecute(worker,
                      KvsFormat("UPDATE url SET crc32=%d,status=%d,content_type=", crc32, status) +
                          ContentTypeLiteral(worker, content_type) +
                          KvsFormat(",last_mod_time=%" PRId64 ",next_index_time=%d,docsize=0 WHERE rec_id=%d",
                                    last_mod_time, KvsTimeAfter(period), rec_id));
}

KvsStatus KvsExpireUrls(KvsWorker& worker) {
  // The condition on `rec_id` gives the statement a WHERE clause for the restrictions to follow,
  // even when there are none.
  return KvsDbExecute(worker, KvsFormat("UPDATE url SET next_index_time=%d WHERE rec_id<>0 ", KvsNow()) +
                                  KvsJoinRestrictions(*worker.config, KvsLimitOrder::kWithoutTime));
}

}  // namespace quorvant
