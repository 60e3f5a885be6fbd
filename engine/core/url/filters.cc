/*
 * Turns a directive's line into URL filters and lets the first one that fits decide on a URL.
 * Parsing collects flags from the option words and stores each pattern with the flags in force at
 * that point. The check goes through the filters in the order they were appended, so an early
 * broad pattern hides later ones.
 */
#include "engine/core/url/filters.h"

#include "engine/core/base/encodings.h"
#include "engine/core/base/text.h"
#include "engine/core/url/pattern.h"

namespace quorvant {
namespace {

// Each row holds the word, the bits it sets and the bits it clears. Opposite words work on the
// same bit, so the later one on a line wins.
constexpr KvsOption kOptions[] = {
    {"case", kFilterCase, 0},    {"nocase", 0, kFilterCase},  {"regex", kFilterRegex, 0},
    {"regexp", kFilterRegex, 0}, {"string", 0, kFilterRegex}, {"nomatch", 0, kFilterMatch},
    {"match", kFilterMatch, 0},
};

constexpr std::string_view kActionNames[] = {"Unknown", "Allow", "Disallow", "CheckOnly", "HrefOnly"};

bool Has(const KvsUrlFilter& filter, KvsFilterFlag flag) { return (filter.flags & flag) != 0; }

void Describe(const KvsUrlFilter& filter, std::string& reason) {
  // The names stand in the order of the action values; a value outside the range takes entry 0
  // instead of reading past the array.
  reason = kActionNames[filter.action >= kAllow && filter.action <= kHrefOnly ? filter.action : 0];
  reason += Has(filter, kFilterMatch) ? "" : "NoMatch";
  reason += Has(filter, kFilterCase) ? " Case " : " NoCase ";
  reason += Has(filter, kFilterRegex) ? " Regex " : " ";
  reason += filter.pattern;
}

}  // namespace

int KvsParseFilterArgs(KvsConfig& config, std::string_view line, KvsFilterAction action) {
  KvsNextToken(line, kWhiteSpace);  // The directive's name.
  int flags = kFilterMatch;
  while (const auto word = KvsNextToken(line, kWhiteSpace)) {
    // Options are tried first, so a pattern spelt like one, such as "case", is never taken as a
    // pattern. In "*.gif regex [.]png$" the first pattern is a wildcard and the second a regex.
    // After an error the patterns already appended from this line stay.
    if (!KvsApplyOption(kOptions, *word, flags) && KvsAppendUrlFilter(config, *word, action, flags) != 0)
      return 1;
  }
  return 0;
}

int KvsAppendUrlFilter(KvsConfig& config, std::string_view pattern, KvsFilterAction action, int flags) {
  KvsUrlFilter filter = {{}, action, flags, std::string(pattern)};
  if (Has(filter, kFilterRegex)) {
    filter.regex = KvsCompilePattern(config, pattern, Has(filter, kFilterCase));
    if (!filter.regex) return 1;
  } else {
    // Spelt as the URLs that it is matched against; a regex stays as written, since "%2E" would become "."
    // of any character.
    KvsDecodeUnreserved(filter.pattern, kDecodePattern);
  }
  config.filters.push_back(std::move(filter));
  return 0;
}

KvsFilterAction KvsCheckUrlFilters(const KvsConfig& config, std::string_view url, std::string& reason) {
  for (const KvsUrlFilter& filter : config.filters) {
    if (KvsMatchesPattern(url, filter.regex, filter.pattern, Has(filter, kFilterCase)) ==
        Has(filter, kFilterMatch)) {
      Describe(filter, reason);
      return filter.action;
    }
  }
  reason = "Allow by default";
  return kAllow;
}

void KvsClearUrlFilters(KvsConfig& config) { config.filters.clear(); }

}  // namespace quorvant
