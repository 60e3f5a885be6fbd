// Turns a query text into the words to look up and the items of a boolean expression, and evaluates those.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/records/worker.h"

namespace quorvant {

inline constexpr size_t kMaxQueryWords = 31;
inline constexpr size_t kMaxQueryItems = 100;

/// Fills the worker's query fields from the first kMaxQueryItems tokens of `query`, each word as its first
/// normal form, and reads `weights`. Sets `found` to 0 and `wordinfo` to notes on the words that whole-word
/// matching leaves out. `query_crcs` holds the ids of the words as they are stored, that is, cut to
/// kMaxStoredWordLength. Changes no letter case. Returns 0.
int KvsParseQuery(KvsWorker& worker, std::string_view query);

/// The weight of a hit with these section bits: the sum of their factors if `weights` is set, else the bits.
int32_t KvsWeighSections(const KvsWorker& worker, uint32_t bits);

/// Appends as much of `text` to `wordinfo` as there is room for.
void KvsAppendWordinfo(KvsWorker& worker, std::string_view text);

/// The same, after a comma unless it is the first entry.
void KvsAddWordinfoEntry(KvsWorker& worker, std::string_view entry);

/// How a lookup names a query word and the number of its hits in `wordinfo`: a blank, the word, its label and
/// the number. Each lookup has a label of its own.
inline constexpr std::string_view kSqlHitsLabel = " : ";
inline constexpr std::string_view kCacheHitsLabel = ": ";
std::string KvsHitsEntry(std::string_view word, std::string_view label, size_t hits);

}  // namespace quorvant
