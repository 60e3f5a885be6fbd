#include "engine/index/parse/robots_text.h"

#include <algorithm>

#include "engine/core/base/text.h"
#include "engine/core/base/version.h"
#include "engine/store/sql/robots_table.h"

namespace quorvant {
namespace {

constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kDisallowKey = "Disallow";

bool AddressesUs(std::string_view line) {
  return line.find(kRobotName) != std::string_view::npos || line.find('*') != std::string_view::npos;
}

std::optional<std::string_view> DisallowedPath(std::string_view line) {
  line.remove_prefix(std::min(kDisallowKey.size() + 1, line.size()));
  line = line.substr(0, line.find('#'));
  return KvsNextToken(line, kBlanks);
}

}  // namespace

std::vector<std::string_view> KvsListDisallowedPaths(std::string_view text) {
  std::vector<std::string_view> paths;
  bool applies = false;
  bool after_agent = false;
  text = KvsUntilNul(text);
  while (const auto line = KvsNextToken(text, "\r\n")) {
    const std::string_view content = KvsTrimSetLeft(*line, kBlanks);
    if (content.empty() || content.starts_with('#')) continue;

    const bool is_agent = KvsStartsWithNoCase(*line, "User-Agent");
    if (is_agent) {
      applies = (after_agent && applies) || AddressesUs(*line);
    } else if (applies && KvsStartsWithNoCase(*line, kDisallowKey)) {
      if (const auto path = DisallowedPath(*line)) paths.push_back(*path);
    }
    after_agent = is_agent;
  }
  return paths;
}

KvsStatus KvsReadRobotsText(KvsWorker& worker, const KvsServer& /*server*/, std::string_view text,
                            std::string_view hostinfo) {
  if (KvsRemoveHostRobotRules(worker, hostinfo) != kDone) return kFailed;
  for (const std::string_view path : KvsListDisallowedPaths(text)) {
    if (KvsSaveRobotRule(worker, hostinfo, path) != kDone) return kFailed;
  }
  return kDone;
}

}  // namespace quorvant
