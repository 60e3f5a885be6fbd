/*
 * Fills and reads two separate tables of the configuration: the rules that give a name its content
 * type, and the commands of the parsers. A rule's regex is compiled once, when the rule is
 * appended, and the lookup takes the first rule that fits.
 */
#include "engine/core/url/content_types.h"

#include "engine/core/url/pattern.h"

namespace quorvant {

int KvsAppendTypeRule(KvsConfig& config, std::string_view mime, std::string_view pattern, int flags) {
  KvsTypeRule rule = {flags, {}, std::string(mime), std::string(pattern)};
  if ((flags & kTypeRegex) != 0) {
    rule.regex = KvsCompilePattern(config, pattern, (flags & kTypeCase) != 0);
    // Returning ahead of the push keeps a broken rule out; with its empty regex it would be
    // matched as a wildcard.
    if (!rule.regex) return 1;
  }
  config.types.push_back(std::move(rule));
  return 0;
}

std::optional<std::string_view> KvsFindContentType(const KvsConfig& config, std::string_view name) {
  for (const KvsTypeRule& rule : config.types) {
    if (KvsMatchesPattern(name, rule.regex, rule.pattern, (rule.flags & kTypeCase) != 0)) return rule.mime;
  }
  return std::nullopt;
}

void KvsClearTypeRules(KvsConfig& config) { config.types.clear(); }

int KvsAppendParser(KvsConfig& config, std::string_view from_type, std::string_view to_type,
                    std::string_view command) {
  config.parsers.push_back({std::string(from_type), std::string(to_type), std::string(command)});
  return 0;
}

void KvsClearParsers(KvsConfig& config) { config.parsers.clear(); }

}  // namespace quorvant
