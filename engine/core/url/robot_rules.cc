#include "engine/core/url/robot_rules.h"

#include "engine/core/base/encodings.h"
#include "engine/core/base/text.h"

namespace quorvant {

std::string KvsRobotsKey(const KvsUrl& url) {
  return KvsEqualsNoCase(url.schema, "https") ? "https://" + url.hostinfo : url.hostinfo;
}

const KvsRobotRule* KvsMatchRobotRule(const KvsConfig& config, const KvsUrl& url) {
  if (config.robots.empty()) return nullptr;
  const std::string key = KvsRobotsKey(url);
  // Rows stored before links were decoded keep their escapes; the rules are decoded when they are read.
  std::string path = url.path + url.filename;
  KvsDecodeUnreserved(path);
  for (const KvsRobotRule& rule : config.robots) {
    if (rule.hostinfo == key && path.starts_with(rule.path)) return &rule;
  }
  return nullptr;
}

int KvsClearRobotRules(std::vector<KvsRobotRule>& rules) {
  rules.clear();
  return 0;
}

}  // namespace quorvant
