// The exclusions of the sites' robots.txt files. The caller holds kResourceRobots.
#pragma once

#include <string>
#include <vector>

#include "engine/core/records/config.h"
#include "engine/core/url/url.h"

namespace quorvant {

/// The key under which the rules of `url`'s site are kept: its host information as written. An https site
/// keeps its own apart from those of the http site with the same host information, under its root without
/// the last slash, which no host information can hold. URLs of FTP and of the local schemes obey the rules of
/// the http site.
std::string KvsRobotsKey(const KvsUrl& url);

/// The first rule that excludes `url`. It is valid only while the resource is held.
const KvsRobotRule* KvsMatchRobotRule(const KvsConfig& config, const KvsUrl& url);

/// Returns 0.
int KvsClearRobotRules(std::vector<KvsRobotRule>& rules);

}  // namespace quorvant
