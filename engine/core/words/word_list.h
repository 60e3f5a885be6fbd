// The words and cross-words of the document that a worker is parsing. Every int result but the
// comparison's is 0.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/core/records/server.h"
#include "engine/core/records/worker.h"

namespace quorvant {

/// A word of a link's text on its way into the cross-word list.
struct KvsLinkWord {
  uint32_t intag = 0;  ///< The section bits of link texts.
  std::string_view word;
  std::string_view url;  ///< The link's target.
};

/// Takes the document's next word, in any letter case: gives it the next position, applies the server's
/// factors, and appends it, or its normal forms, in lower case. `weight` is its section bits.
int KvsCollectWord(KvsWorker& worker, const KvsServer& server, std::string_view word, int32_t weight,
                   bool check_stop);

/// The same for the cross-word list. A word of a link is first of all a word of the document, so call this
/// after KvsCollectWord: it shares that word's position.
int KvsCollectCrossWord(KvsWorker& worker, const KvsServer& server, const KvsLinkWord& entry,
                        bool check_stop);

/// Adds a finished word, cut to kMaxStoredWordLength, unless its length is outside the limits or it is a
/// stopword. With phrase search off, a word that is listed already is counted instead.
int KvsAppendWord(KvsWorker& worker, const KvsServer& server, std::string_view word, int32_t weight,
                  bool check_stop);

/// Adds a finished cross-word under the same conditions, but whole and always with its position. A
/// configuration that stores no cross-words keeps none.
int KvsAppendCrossWord(KvsWorker& worker, const KvsServer& server, const KvsLinkWord& entry, bool check_stop);

/// Empty a list, keeping its room for the next document.
int KvsClearWords(KvsWorker& worker);
int KvsClearCrossWords(KvsWorker& worker);

/// The order of the sorted part of a word list: by the bytes of the word.
int KvsCompareWords(const KvsWord& a, const KvsWord& b);

}  // namespace quorvant
