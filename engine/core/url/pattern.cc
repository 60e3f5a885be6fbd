/*
 * Compiles, matches and reads options for the directives that take patterns. An empty regex stands
 * for "use the wildcard", so callers must drop an entry whose compilation failed.
 */
#include "engine/core/url/pattern.h"

#include "engine/core/base/text.h"

namespace quorvant {

KvsRegex KvsCompilePattern(KvsConfig& config, std::string_view pattern, bool case_sensitive) {
  // The view need not end in a null byte, which the "%s" below relies on.
  const std::string text(pattern);
  std::string reason;
  KvsRegex regex(text, case_sensitive, &reason);
  if (!regex)
    KvsSetConfigError(config, KvsFormat("Wrong regex in config file: %s: %s", text.c_str(), reason.c_str()));
  return regex;
}

bool KvsMatchesPattern(std::string_view text, const KvsRegex& regex, std::string_view wildcard,
                       bool case_sensitive) {
  if (regex) return regex.Matches(text);
  // The wildcard functions return 0 for a match.
  return (case_sensitive ? KvsWildcardMatch(text, wildcard) : KvsWildcardMatchNoCase(text, wildcard)) == 0;
}

bool KvsApplyOption(std::span<const KvsOption> options, std::string_view word, int& flags) {
  for (const KvsOption& option : options) {
    if (!KvsEqualsNoCase(option.word, word)) continue;
    // Bits that the option does not name keep their value, so options add up along a line.
    flags = (flags & ~option.clears) | option.sets;
    return true;
  }
  return false;
}

}  // namespace quorvant
