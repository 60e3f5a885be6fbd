/*
 * Splits text into words of the local charset and hands them to the word collector; for link text,
 * each word is collected a second time as a cross-word tied to the link's target.
 */
#include "engine/index/parse/text_words.h"

#include "engine/core/base/text.h"
#include "engine/core/charset/tokenizer.h"
#include "engine/core/words/word_list.h"

namespace quorvant {

int KvsAddTextWords(KvsWorker& worker, const KvsServer& server, std::string_view text, int32_t weight,
                    bool check_stop) {
  if (weight == 0) return 0;
  text = KvsUntilNul(text);
  while (const auto word = KvsNextWord(text, worker.config->LocalCharset)) {
    KvsCollectWord(worker, server, *word, weight, check_stop);
  }
  return 0;
}

int KvsAddAnchorWords(KvsWorker& worker, const KvsServer& server, std::string_view url, std::string_view text,
                      int32_t weight, bool check_stop) {
  // A zero weight also suppresses the cross-words, even when the server's CrossWeight is not zero.
  if (weight == 0) return 0;
  text = KvsUntilNul(text);
  while (const auto word = KvsNextWord(text, worker.config->LocalCharset)) {
    KvsCollectWord(worker, server, *word, weight, check_stop);
    KvsCollectCrossWord(worker, server, {static_cast<uint32_t>(server.CrossWeight), *word, url}, check_stop);
  }
  return 0;
}

}  // namespace quorvant
