// The client of a spell server (docs/spell-server.md). Each request has a connection of its own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/records/config.h"
#include "engine/core/records/worker.h"

namespace quorvant {

inline constexpr int kSpellServerPort = 7001;

/// The seconds of silence after which a request fails.
inline constexpr int kSpellServerTimeout = 30;

enum KvsSpellFetch : int {
  kSpellFetched = 0,
  kSpellUnknownHost = 1,
  kSpellNoSocket = 2,
  kSpellCannotConnect = 3,
  kSpellBadAnswer = 4,  ///< It was malformed, ended early or fell silent.
};

/// Replaces the configuration's ispell data with the server's, sorted and indexed as they come. After
/// kSpellBadAnswer it holds the entries that arrived whole; after the other failures it is as it was.
KvsSpellFetch KvsFetchIspellData(KvsConfig& config, std::string_view host, int timeout = kSpellServerTimeout);

/// The forms that `spell_host` knows for a lower-case word. Empty when there is none or the request fails.
/// Counts no language.
std::vector<std::string> KvsListNormalFormsRemote(KvsWorker& worker, std::string_view word);

}  // namespace quorvant
