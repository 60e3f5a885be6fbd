// Reads a site's robots.txt into the robots table.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/records/codes.h"
#include "engine/core/records/server.h"
#include "engine/core/records/worker.h"

namespace quorvant {

/// The paths that `text` disallows for this robot, in order, with their escapes of unreserved characters
/// decoded as a link's are; a rule is a prefix, so its last piece is decoded even into "." (kDecodePrefix).
/// User-Agent lines in a row form one record, which applies when any of them names this robot, in any letter
/// case, or holds a "*". Blanks may stand in front of a field's name and of its colon, and a byte order mark
/// at the start of the text is no part of its first line.
std::vector<std::string> KvsListDisallowedPaths(std::string_view text);

/// Replaces the stored rules of `hostinfo` by those of `text`. The caller holds kResourceRobots, and reloads
/// the configuration's rules afterwards. After kFailed, the rules stored so far stay.
KvsStatus KvsReadRobotsText(KvsWorker& worker, const KvsServer& server, std::string_view text,
                            std::string_view hostinfo);

}  // namespace quorvant
