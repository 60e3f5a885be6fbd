/*
 * Splits a query into items and the words to search for, and leaves both in the worker along with
 * a text that reports on the words. A word is reduced to one form, then stored unless it is
 * refused as a stopword, for its length or because the list is full. The item of a refused word
 * stays in the list, marked as not stored, so the operators around it keep their places.
 */
#include "engine/store/search/query.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/base/crc32.h"
#include "engine/core/base/encodings.h"
#include "engine/core/charset/tokenizer.h"
#include "engine/core/ispell/normal_forms.h"
#include "engine/core/ispell/spell_client.h"
#include "engine/core/words/stopwords.h"

namespace quorvant {
namespace {

void ReadWeightFactors(KvsWorker& worker, std::string_view weights) {
  // The last digit belongs to bit 0: weights of 702 give factor 2 to bit 0, 0 to bit 1 and 7 to
  // bit 2.
  for (size_t bit = 0; bit < std::min(weights.size(), worker.weight_factors.size()); ++bit) {
    worker.weight_factors[bit] = KvsHexDigitValue(weights[weights.size() - 1 - bit]);
  }
}

std::string SearchedForm(KvsWorker& worker, const std::string& word) {
  const bool remote = (worker.config->ispell_mode & kIspellFromServer) != 0;
  const std::vector<std::string> forms =
      remote ? KvsListNormalFormsRemote(worker, word) : KvsListNormalForms(worker, word);
  return forms.empty() ? word : forms.front();
}

/// Whether `form` became a query word.
bool StoreWord(KvsWorker& worker, std::string form) {
  const KvsConfig& config = *worker.config;
  if (worker.word_match == kMatchWhole &&
      (KvsLookupStopword(config, form) || !KvsHasWordLength(config, form))) {
    KvsAddWordinfoEntry(worker, ' ' + form + " :stopword");
    return false;
  }
  if (worker.query_words.size() == kMaxQueryWords) return false;
  // The three lists grow together, so one index serves them all.
  worker.query_order.push_back(static_cast<int32_t>(worker.query_words.size()));
  worker.query_crcs.push_back(KvsComputeCrc32(std::string_view(form).substr(0, kMaxStoredWordLength)));
  worker.query_words.push_back(std::move(form));
  return true;
}

}  // namespace

int KvsParseQuery(KvsWorker& worker, std::string_view query) {
  if (worker.weights) ReadWeightFactors(worker, *worker.weights);
  worker.found = 0;
  worker.wordinfo.clear();
  worker.query_words.clear();
  worker.query_order.clear();
  worker.query_crcs.clear();
  worker.query_items.clear();

  std::string word;
  while (worker.query_items.size() < kMaxQueryItems) {
    KvsQueryItem item{.type = KvsNextQueryToken(word, query, worker.charset)};
    if (item.type == kTokenEnd) break;
    if (item.type == kTokenWord) {
      // Taken before StoreWord adds the word, so the first stored word gets 1 and the third 4. A
      // refused word has the same bit as the next stored one; only `stored` tells them apart.
      item.value = static_cast<int32_t>(1U << worker.query_words.size());
      item.stored = StoreWord(worker, SearchedForm(worker, word));
    }
    worker.query_items.push_back(item);
  }
  return 0;
}

int32_t KvsWeighSections(const KvsWorker& worker, uint32_t bits) {
  // Without weights the bits themselves are the weight. With factors 2, 0 and 7, bits of 5 weigh 2
  // + 7 = 9.
  if (!worker.weights) return static_cast<int32_t>(bits);
  int32_t weight = 0;
  for (size_t bit = 0; bit < worker.weight_factors.size(); ++bit) {
    if ((bits >> bit & 1U) != 0) weight += worker.weight_factors[bit];
  }
  return weight;
}

void KvsAppendWordinfo(KvsWorker& worker, std::string_view text) {
  worker.wordinfo += text;
  // The cut comes after the text is added, so the last entry may end in the middle.
  if (worker.wordinfo.size() > kMaxWordinfoLength) worker.wordinfo.resize(kMaxWordinfoLength);
}

void KvsAddWordinfoEntry(KvsWorker& worker, std::string_view entry) {
  if (!worker.wordinfo.empty()) KvsAppendWordinfo(worker, ", ");
  KvsAppendWordinfo(worker, entry);
}

std::string KvsHitsEntry(std::string_view word, std::string_view label, size_t hits) {
  std::string entry = " ";
  return entry.append(word).append(label).append(std::to_string(hits));
}

}  // namespace quorvant
