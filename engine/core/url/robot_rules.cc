#include "engine/core/url/robot_rules.h"

namespace quorvant {

const KvsRobotRule* KvsMatchRobotRule(const KvsConfig& config, const KvsUrl& url) {
  if (config.robots.empty()) return nullptr;
  const std::string path = url.path + url.filename;
  for (const KvsRobotRule& rule : config.robots) {
    if (rule.hostinfo == url.hostinfo && path.starts_with(rule.path)) return &rule;
  }
  return nullptr;
}

int KvsClearRobotRules(std::vector<KvsRobotRule>& rules) {
  rules.clear();
  return 0;
}

}  // namespace quorvant
