// Reads a site's robots.txt into the robots table.
#pragma once

#include <string_view>
#include <vector>

#include "engine/core/records/codes.h"
#include "engine/core/records/server.h"
#include "engine/core/records/worker.h"

namespace quorvant {

/// The paths that `text` disallows for this robot, in order, as views into it. User-Agent lines in a row form
/// one record, which applies when any of them names this robot or holds a "*".
std::vector<std::string_view> KvsListDisallowedPaths(std::string_view text);

/// Replaces the stored rules of `hostinfo` by those of `text`. The caller holds kResourceRobots, and reloads
/// the configuration's rules afterwards. After kFailed, the rules stored so far stay.
KvsStatus KvsReadRobotsText(KvsWorker& worker, const KvsServer& server, std::string_view text,
                            std::string_view hostinfo);

}  // namespace quorvant
