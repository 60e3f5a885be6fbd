/*
 * Turns robots.txt text into path prefixes and stores them for one host. A single pass over the
 * lines carries two flags: whether the current record concerns this robot, and whether the
 * previous field was a User-Agent line. The host's old rules are removed before the text is
 * parsed, so a text without matching rules leaves the host with none.
 */
#include "engine/index/parse/robots_text.h"

#include <algorithm>

#include "engine/core/base/encodings.h"
#include "engine/core/base/text.h"
#include "engine/core/base/version.h"
#include "engine/store/sql/robots_table.h"

namespace quorvant {
namespace {

constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kDisallowKey = "Disallow";
// Some editors begin a file of UTF-8 with it.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool AddressesUs(std::string_view line) {
  return KvsFindNoCase(line, kRobotName) != std::string_view::npos ||
         line.find('*') != std::string_view::npos;
}

// The value behind the field's name, its colon and any blanks in front of the colon; a line without a
// colon there loses the one character behind the name.
std::optional<std::string> DisallowedPath(std::string_view line) {
  line.remove_prefix(kDisallowKey.size());
  const std::string_view from_colon = KvsTrimSetLeft(line, kBlanks);
  line = from_colon.starts_with(':') ? from_colon.substr(1) : line.substr(std::min<size_t>(1, line.size()));
  line = line.substr(0, line.find('#'));
  // An empty value gives no token and so no rule: "Disallow:" forbids nothing. From "Disallow :
  // /a%7Eb # old" these steps leave "/a~b".
  const auto path = KvsNextToken(line, kBlanks);
  if (!path) return std::nullopt;
  std::string rule(*path);
  return std::move(KvsDecodeUnreserved(rule, kDecodePrefix));
}

}  // namespace

std::vector<std::string> KvsListDisallowedPaths(std::string_view text) {
  std::vector<std::string> paths;
  bool applies = false;
  bool after_agent = false;
  text = KvsUntilNul(text);
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  while (const auto line = KvsNextToken(text, "\r\n")) {
    const std::string_view content = KvsTrimSetLeft(*line, kBlanks);
    // Skipped before the flags are touched, so a comment between two agent lines does not split
    // their record.
    if (content.empty() || content.starts_with('#')) continue;

    const bool is_agent = KvsStartsWithNoCase(content, "User-Agent");
    if (is_agent) {
      // After "User-Agent: *", a "User-Agent: other" directly behind it keeps the record in force.
      // Once another field has come between, the earlier match no longer counts.
      applies = (after_agent && applies) || AddressesUs(content);
    } else if (applies && KvsStartsWithNoCase(content, kDisallowKey)) {
      if (auto path = DisallowedPath(content)) paths.push_back(std::move(*path));
    }
    after_agent = is_agent;
  }
  return paths;
}

KvsStatus KvsReadRobotsText(KvsWorker& worker, const KvsServer& /*server*/, std::string_view text,
                            std::string_view hostinfo) {
  if (KvsRemoveHostRobotRules(worker, hostinfo) != kDone) return kFailed;
  for (const std::string& path : KvsListDisallowedPaths(text)) {
    if (KvsSaveRobotRule(worker, hostinfo, path) != kDone) return kFailed;
  }
  return kDone;
}

}  // namespace quorvant
