// Stopwords: the words that are neither stored nor searched for.
// Every function may run while other workers of the configuration load or look up.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/records/config.h"
#include "engine/core/records/worker.h"

namespace quorvant {

/// Adds the lines of a file, each a word and optionally a tab and its language, and sorts the list.
/// No path means "./stopwords.txt". 0, or 1 with the configuration's error set.
int KvsReadStopwordFile(KvsConfig& config, const std::optional<std::string>& path);

/// Adds the `word` and `lang` columns of a table and sorts the list. `table` goes into the statement as it
/// is, so it must come from the configuration.
KvsStatus KvsReadStopwordTable(KvsWorker& worker, std::string_view table);

/// Adds one word and returns 1. A word that is there already loses its language instead, which gives 0.
/// Look-ups are valid again only after KvsOrderStopwords.
int KvsAppendStopword(KvsConfig& config, const KvsStopEntry& entry);

void KvsOrderStopwords(KvsConfig& config);

/// A copy of the entry for exactly this word, in this letter case.
std::optional<KvsStopEntry> KvsLookupStopword(const KvsConfig& config, std::string_view word);

/// The order of the list: by the bytes of the word.
int KvsCompareStopEntries(const KvsStopEntry& a, const KvsStopEntry& b);

void KvsClearStopwords(KvsConfig& config);

}  // namespace quorvant
