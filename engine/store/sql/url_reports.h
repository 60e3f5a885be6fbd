// Counts and listings of the url table, for driving programs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/records/worker.h"

namespace quorvant {

/// The status under which KvsReportStatusCounts reports its sums.
inline constexpr int kAllStatuses = -1;

struct KvsModifiedUrl {
  std::string url;
  int32_t status = 0;
};

/// The ids of the restricted rows, ascending. None when nothing is restricted, or the statement failed.
std::optional<std::vector<int32_t>> KvsListLimitedUrlIds(KvsWorker& worker);

/// The rows whose URL begins with the LIKE pattern `url_prefix` and that were modified at `since` or later.
/// None when the statement failed.
std::optional<std::vector<KvsModifiedUrl>> KvsListModifiedUrls(KvsWorker& worker, std::string_view url_prefix,
                                                               int64_t since);

/// Up to `count` URLs of rows that begin with `site`, a site's root, in byte order and each greater than
/// `after`. It may give a few more that do not begin with it. None when the statement failed.
std::optional<std::vector<std::string>> KvsListSiteUrls(KvsWorker& worker, std::string_view site,
                                                        std::string_view after, size_t count);

/// The number of all rows; 0 when the statement failed.
int32_t KvsCountUrlRows(KvsWorker& worker);

/// Prints a line for each host on standard output: the CRC-32 of its host information, its rows, and all
/// rows.
KvsStatus KvsPrintHostCounts(KvsWorker& worker);

/// Tells `stat_func` how many restricted rows of each status are due and how many there are, then the sums.
/// The time restriction does not apply.
KvsStatus KvsReportStatusCounts(KvsWorker& worker);

/// Tells `referrer_func` of each restricted row whose referrer is still a row. The time restriction does not
/// apply.
KvsStatus KvsReportReferrers(KvsWorker& worker);

}  // namespace quorvant
