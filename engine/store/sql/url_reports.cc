/*
 * Answers questions about the url table without changing it. Each function sends at most one
 * statement and works from its complete result, which it returns as a vector or a number, prints,
 * or passes to a callback of the configuration. The id list, the status counts and the referrers
 * respect the configured restrictions; the other functions ignore them.
 */
#include "engine/store/sql/url_reports.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "engine/core/base/crc32.h"
#include "engine/core/base/text.h"
#include "engine/core/db/db.h"
#include "engine/core/url/http_status.h"
#include "engine/core/url/url.h"
#include "engine/store/sql/restrictions.h"

namespace quorvant {
namespace {

// URLs that cannot be split share the id 0, and so are counted together as one host.
uint32_t HostId(std::string_view text) {
  KvsUrl url;
  return KvsSplitUrl(url, text) == 0 ? KvsComputeCrc32(url.hostinfo) : 0;
}

}  // namespace

// None has two meanings here, no restriction at all or a database error. An empty vector means
// that the restrictions match no row.
std::optional<std::vector<int32_t>> KvsListLimitedUrlIds(KvsWorker& worker) {
  const std::string limits = KvsJoinRestrictions(*worker.config, KvsLimitOrder::kSearch);
  if (limits.empty()) return std::nullopt;
  const KvsDbResult rows = KvsDbQuery(worker, "SELECT rec_id FROM url WHERE (rec_id<>0) " + limits);
  if (KvsDbFailed(worker.db)) return std::nullopt;
  std::vector<int32_t> ids;
  ids.reserve(rows.size());
  for (const KvsDbRow& row : rows) ids.push_back(row.Int(0));
  // The statement asks for no order, so the ascending ids are owed to this sort.
  std::sort(ids.begin(), ids.end());
  return ids;
}

std::optional<std::vector<KvsModifiedUrl>> KvsListModifiedUrls(KvsWorker& worker, std::string_view url_prefix,
                                                               int64_t since) {
  // A row modified exactly at `since` is included. The prefix becomes a LIKE pattern, so a "%" or
  // "_" within it acts as a wildcard.
  const KvsDbResult rows = KvsDbQuery(
      worker, "SELECT status,url FROM url WHERE last_mod_time>=" + std::to_string(since) + " AND url LIKE " +
                  KvsSqlLiteral(worker.config->db_type, std::string(url_prefix) + "%"));
  if (KvsDbFailed(worker.db)) return std::nullopt;
  std::vector<KvsModifiedUrl> urls;
  urls.reserve(rows.size());
  for (const KvsDbRow& row : rows) urls.push_back({std::string(row[1]), row.Int(0)});
  return urls;
}

// Meant for reading page by page, with the last URL received as the next `after`. The comparison
// is strict, so that URL is not repeated: with a `count` of 2, the rows a, b, c come as a, b and
// then, after b, as c.
std::optional<std::vector<std::string>> KvsListSiteUrls(KvsWorker& worker, std::string_view site,
                                                        std::string_view after, size_t count) {
  const KvsDbType type = worker.config->db_type;
  // A "_" of the host information matches any byte; the caller passes over what does not begin with `site`.
  const KvsDbResult rows = KvsDbQuery(
      worker, "SELECT url FROM url WHERE url LIKE " + KvsSqlLiteral(type, std::string(site) + "%") +
                  " AND url>" + KvsSqlLiteral(type, after) + KvsFormat(" ORDER BY url LIMIT %zu", count));
  if (KvsDbFailed(worker.db)) return std::nullopt;
  std::vector<std::string> urls;
  urls.reserve(rows.size());
  for (const KvsDbRow& row : rows) urls.emplace_back(row[0]);
  return urls;
}

int32_t KvsCountUrlRows(KvsWorker& worker) {
  const KvsDbResult rows = KvsDbQuery(worker, "SELECT count(*) FROM url");
  // A count yields one row even for an empty table, so a result without rows means that no answer
  // came; it gives 0 too.
  return rows.empty() ? 0 : rows[0].Int(0);
}

KvsStatus KvsPrintHostCounts(KvsWorker& worker) {
  const KvsDbResult rows = KvsDbQuery(worker, "SELECT rec_id,url FROM url");
  if (KvsDbFailed(worker.db)) return kFailed;
  std::map<uint32_t, size_t> counts;
  for (const KvsDbRow& row : rows) ++counts[HostId(row[1])];
  // Lines come in ascending order of the checksum, since the map is sorted by it. A host with 3 of
  // 10 rows and the checksum 0x2A prints "0000002A 3/10".
  for (const auto& [host_id, count] : counts) std::printf("%08X %zu/%zu\n", host_id, count, rows.size());
  return kDone;
}

KvsStatus KvsReportStatusCounts(KvsWorker& worker) {
  const KvsConfig& config = *worker.config;
  // Without a callback no statement is sent.
  if (!config.stat_func) return kDone;
  const KvsDbResult rows = KvsDbQuery(
      worker,
      KvsFormat("SELECT status,sum(next_index_time<=%d),count(*) FROM url WHERE rec_id<>0 ", KvsNow()) +
          KvsJoinRestrictions(config, KvsLimitOrder::kWithoutTime) + " GROUP BY status");
  if (KvsDbFailed(worker.db)) return kFailed;
  int all_due = 0;
  int all_rows = 0;
  for (const KvsDbRow& row : rows) {
    const int status = row.Int(0);
    const int due = row.Int(1);
    const int total = row.Int(2);
    config.stat_func(worker.number, status, due, total, KvsHttpStatusText(status));
    all_due += due;
    all_rows += total;
  }
  // The closing call carries the totals, and is made even when no row matched, with 0 and 0.
  config.stat_func(worker.number, kAllStatuses, all_due, all_rows, "");
  return kDone;
}

KvsStatus KvsReportReferrers(KvsWorker& worker) {
  const KvsConfig& config = *worker.config;
  // The table is joined with itself: `url` is the page and `url2` the page that refers to it. The
  // restrictions name `url`, so they apply to the page and not to its referrer. A page whose
  // referrer has no row is left out.
  const KvsDbResult rows = KvsDbQuery(
      worker, "SELECT url.status,url2.url,url.url FROM url,url url2 WHERE url.referrer=url2.rec_id " +
                  KvsJoinRestrictions(config, KvsLimitOrder::kWithoutTime));
  if (KvsDbFailed(worker.db)) return kFailed;
  // Tested after the query, so a database error is reported even without a callback.
  if (config.referrer_func) {
    // The callback takes the page before its referrer, the reverse of the column order.
    for (const KvsDbRow& row : rows) config.referrer_func(row.Int(0), row[2], row[1]);
  }
  return kDone;
}

}  // namespace quorvant
