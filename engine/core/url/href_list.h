// The link list, which drops repeated links before they cost a statement. Guarded by kResourceTargets.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/records/config.h"

namespace quorvant {

/// `url` without its tabs, line ends and trailing blanks, with its entities decoded and then its escapes of
/// unreserved characters (KvsDecodeUnreserved); none when that leaves it empty or with a control byte, be it
/// written or decoded (the reference to 0 among them).
std::optional<std::string> KvsCleanHref(std::string_view url);

/// Lists a link, cleaned, and returns 1. Returns 0 for one that is listed already, which can only gain
/// `stored`, and for one that cleaning refuses or that is, cleaned, longer than kMaxUrlLength: the limit is
/// on the URL as it is listed.
int KvsQueueHref(KvsConfig& config, std::string_view url, int32_t referrer, int32_t hops, bool stored,
                 std::string_view tag, std::string_view category);

/// KvsQueueHref for a link that KvsCleanHref has given already, which is listed as it stands: cleaned
/// again, it could lose an entity that was written as such.
int KvsListHref(KvsConfig& config, std::string url, int32_t referrer, int32_t hops, bool stored,
                std::string_view tag, std::string_view category);

/// Lists a start URL with hops 0 and no referrer, as KvsQueueHref does, and with `robots_file`, the
/// robots.txt of its site ahead of it: with one worker the site's rules are then read before any of its
/// pages. Returns the number of links listed.
int KvsQueueStartUrl(KvsConfig& config, std::string_view url, bool robots_file, std::string_view tag,
                     std::string_view category);

/// KvsQueueStartUrl for a URL that KvsCleanHref has given already. Lists nothing, not even the robots.txt,
/// for one that is longer than kMaxUrlLength.
int KvsListStartUrl(KvsConfig& config, std::string url, bool robots_file, std::string_view tag,
                    std::string_view category);

/// The order of the sorted part of the list: by the bytes of the URL.
int KvsCompareHrefs(const KvsHref& a, const KvsHref& b);

void KvsClearHrefList(KvsConfig& config);

}  // namespace quorvant
