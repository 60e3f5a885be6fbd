// The exclusions of the sites' robots.txt files. The caller holds kResourceRobots.
#pragma once

#include <vector>

#include "engine/core/records/config.h"
#include "engine/core/url/url.h"

namespace quorvant {

/// The first rule that excludes `url`. It is valid only while the resource is held.
const KvsRobotRule* KvsMatchRobotRule(const KvsConfig& config, const KvsUrl& url);

/// Returns 0.
int KvsClearRobotRules(std::vector<KvsRobotRule>& rules);

}  // namespace quorvant
