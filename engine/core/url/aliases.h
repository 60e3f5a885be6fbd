// The alias list: URL prefixes whose documents are fetched from somewhere else.
#pragma once

#include <string_view>

#include "engine/core/records/config.h"

namespace quorvant {

/// Returns 0. The escapes of unreserved characters in `from` are decoded (kDecodePrefix), as a link's are.
int KvsAppendAlias(KvsConfig& config, std::string_view from, std::string_view to);

/// The first pair whose `from` begins `url`.
const KvsAliasPair* KvsMatchAlias(const KvsConfig& config, std::string_view url);

void KvsClearAliasList(KvsConfig& config);

/// An order for driving programs: by the bytes of `from`.
int KvsCompareAliases(const KvsAliasPair& a, const KvsAliasPair& b);
void KvsOrderAliasList(KvsConfig& config);

}  // namespace quorvant
