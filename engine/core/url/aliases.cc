/*
 * Keeps the configuration's URL prefix pairs and finds the one that applies to a URL. The lookup
 * walks from the front, so the order of the list decides between overlapping prefixes.
 */
#include "engine/core/url/aliases.h"

#include <algorithm>
#include <string>

#include "engine/core/base/encodings.h"

namespace quorvant {

int KvsAppendAlias(KvsConfig& config, std::string_view from, std::string_view to) {
  // Spelt as the links that it takes; what it makes of them is sent as written.
  std::string prefix(from);
  config.aliases.push_back({std::move(KvsDecodeUnreserved(prefix, kDecodePrefix)), std::string(to)});
  return 0;
}

const KvsAliasPair* KvsMatchAlias(const KvsConfig& config, std::string_view url) {
  for (const KvsAliasPair& pair : config.aliases) {
    // The pointer goes into the vector, so appending, sorting or clearing can leave it dangling.
    if (url.starts_with(pair.from)) return &pair;
  }
  return nullptr;
}

void KvsClearAliasList(KvsConfig& config) { config.aliases.clear(); }

int KvsCompareAliases(const KvsAliasPair& a, const KvsAliasPair& b) { return a.from.compare(b.from); }

void KvsOrderAliasList(KvsConfig& config) {
  std::stable_sort(config.aliases.begin(), config.aliases.end(),
                   [](const KvsAliasPair& a, const KvsAliasPair& b) { return KvsCompareAliases(a, b) < 0; });
}

}  // namespace quorvant
