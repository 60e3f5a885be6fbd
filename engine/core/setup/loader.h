// Reading a configuration file (docs/configuration.md).
#pragma once

#include <string>
#include <string_view>

#include "engine/core/records/config.h"

namespace quorvant {

/// Reads `path` into `config`; a driving program passes `level` 0. With kFlagQueueStartUrls in `flags` the
/// start URLs are queued, and with any flag at all ispell files are loaded.
/// 0, or 1 with the configuration's error set, in a text that holds no password. What was read before an
/// error stays. No worker may be using the configuration meanwhile.
int KvsReadConfigFile(KvsConfig& config, const std::string& path, int level, int flags);

/// The KvsFollow value of a whole word in any letter case, or -1.
int KvsParseFollowKeyword(std::string_view word);

}  // namespace quorvant
