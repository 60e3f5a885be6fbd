// URL filters: what is done with a URL before it is fetched.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/records/config.h"

namespace quorvant {

/// Appends a filter for each pattern of a directive's whole line. An option word applies to the patterns
/// behind it. 0, or 1 with the configuration's error set.
int KvsParseFilterArgs(KvsConfig& config, std::string_view line, KvsFilterAction action);

/// Appends one filter with these KvsFilterFlag bits. A pattern that is no regex has its escapes of unreserved
/// characters decoded (KvsDecodeUnreserved), as the URLs are. 0, or 1 with the configuration's error set.
int KvsAppendUrlFilter(KvsConfig& config, std::string_view pattern, KvsFilterAction action, int flags);

/// The action of the first filter that decides on `url`, kAllow when none does.
/// `reason` names that filter, for the log.
KvsFilterAction KvsCheckUrlFilters(const KvsConfig& config, std::string_view url, std::string& reason);

void KvsClearUrlFilters(KvsConfig& config);

}  // namespace quorvant
