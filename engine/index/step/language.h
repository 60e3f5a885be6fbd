// The language of a document, by the dictionaries that knew its words.
#pragma once

#include <string>

#include "engine/core/records/server.h"
#include "engine/core/records/worker.h"

namespace quorvant {

/// The order of language counters: the larger count first, and counters without a proper language last.
int KvsCompareLangCounts(const KvsLangCount& a, const KvsLangCount& b);

/// The code of the language with the most words, or the server entry's default when those are too few to
/// tell. Empty when no word was counted at all. Sorts the worker's counters.
std::string KvsChooseLanguage(KvsWorker& worker, const KvsServer& server);

}  // namespace quorvant
