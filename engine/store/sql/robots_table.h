// The robots table, which holds the robots.txt rules of every site.
#pragma once

#include <cstddef>
#include <string_view>

#include "engine/core/records/worker.h"

namespace quorvant {

inline constexpr size_t kMaxRobotPathLength = 511;

/// Makes the table's rows the configuration's rules, their escapes of plain characters decoded as a rule's
/// are when it is read from a robots.txt. After a failure the old rules stay. Takes kResourceRobots.
KvsStatus KvsReadRobotRules(KvsWorker& worker);

/// These three change the table alone: the rules in force follow at the next KvsReadRobotRules. A site's rows
/// are those of its key, KvsRobotsKey, which the column `hostinfo` holds.
/// A path longer than kMaxRobotPathLength, which no URL could begin with, is passed over.
KvsStatus KvsSaveRobotRule(KvsWorker& worker, std::string_view hostinfo, std::string_view path);
KvsStatus KvsRemoveHostRobotRules(KvsWorker& worker, std::string_view hostinfo);
KvsStatus KvsWipeRobotRules(KvsWorker& worker);

}  // namespace quorvant
