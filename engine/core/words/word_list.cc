#include "engine/core/words/word_list.h"

#include <algorithm>
#include <bit>
#include <string>
#include <vector>

#include "engine/core/charset/charset.h"
#include "engine/core/ispell/normal_forms.h"
#include "engine/core/records/log.h"
#include "engine/core/words/stopwords.h"

namespace quorvant {
namespace {

// One word more than this behind the sorted ones, and the whole list is sorted.
constexpr size_t kMaxUnsorted = 256;
constexpr uint32_t kOneOccurrence = uint32_t{1} << kIntagCountShift;
constexpr uint32_t kFreeSlot = UINT32_MAX;

// FNV-1a, which is short enough to inline and quick on the few bytes of a word.
uint32_t Hash(std::string_view word) {
  uint32_t hash = 2166136261;
  for (const char c : word) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619;
  return hash ^ hash >> 16;
}

// The slot of the hash index that holds the place of `word` in the list, or is free to hold it.
uint32_t& SlotOf(KvsWorker& worker, std::string_view word) {
  const size_t mask = worker.word_slots.size() - 1;
  for (size_t i = Hash(word);; ++i) {
    uint32_t& slot = worker.word_slots[i & mask];
    if (slot == kFreeSlot || worker.words[slot].word == word) return slot;
  }
}

// Builds the index anew, large enough to stay half empty until the next sort.
void IndexWords(KvsWorker& worker) {
  worker.word_slots.assign(std::bit_ceil(2 * (worker.words.size() + kMaxUnsorted + 1)), kFreeSlot);
  for (uint32_t i = 0; i < worker.words.size(); ++i) SlotOf(worker, worker.words[i].word) = i;
}

void SortWords(KvsWorker& worker) {
  const auto before = [](const KvsWord& a, const KvsWord& b) { return KvsCompareWords(a, b) < 0; };
  const auto tail = worker.words.begin() + static_cast<ptrdiff_t>(worker.word_sorted);
  std::sort(tail, worker.words.end(), before);
  std::inplace_merge(worker.words.begin(), tail, worker.words.end(), before);
  worker.word_sorted = worker.words.size();
  IndexWords(worker);
}

void CountWord(KvsWorker& worker, std::string_view word, uint32_t bits) {
  if (worker.words.empty()) IndexWords(worker);
  uint32_t& slot = SlotOf(worker, word);
  if (slot == kFreeSlot) {
    slot = static_cast<uint32_t>(worker.words.size());
    worker.words.push_back({0, std::string(word)});
  }
  uint32_t& intag = worker.words[slot].intag;
  intag = (intag | bits) + kOneOccurrence;
  if (worker.words.size() - worker.word_sorted > kMaxUnsorted) SortWords(worker);
}

uint32_t AtPosition(const KvsWorker& worker, uint32_t bits) {
  return bits + (static_cast<uint32_t>(worker.word_position) << kIntagCountShift);
}

bool PassesDigitFactors(const KvsServer& server, std::string_view word) {
  if (server.NumberFactor != 0 && server.AlnumFactor != 0) return true;
  const auto digits = std::count_if(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (digits == 0) return true;
  return (digits == std::ssize(word) ? server.NumberFactor : server.AlnumFactor) != 0;
}

// Calls `append` with each form under which `word` is indexed.
template <typename Append>
void ForEachForm(KvsWorker& worker, const KvsServer& server, std::string_view word, Append append) {
  if (!PassesDigitFactors(server, word)) return;
  std::string lower(word);
  KvsLowerInCharset(lower, worker.config->LocalCharset);
  const std::vector<std::string> forms = KvsListNormalForms(worker, lower);
  if (forms.empty()) {
    if (server.IspellIncorrectFactor != 0) append(lower);
  } else if (server.IspellCorrectFactor != 0) {
    for (const std::string& form : forms) append(form);
  }
}

}  // namespace

int KvsCollectWord(KvsWorker& worker, const KvsServer& server, std::string_view word, int32_t weight,
                   bool check_stop) {
  ++worker.word_position;
  ForEachForm(worker, server, word,
              [&](std::string_view form) { KvsAppendWord(worker, server, form, weight, check_stop); });
  return 0;
}

int KvsCollectCrossWord(KvsWorker& worker, const KvsServer& server, const KvsLinkWord& entry,
                        bool check_stop) {
  ForEachForm(worker, server, entry.word, [&](std::string_view form) {
    KvsAppendCrossWord(worker, server, {entry.intag, form, entry.url}, check_stop);
  });
  return 0;
}

int KvsAppendWord(KvsWorker& worker, const KvsServer& /*server*/, std::string_view word, int32_t weight,
                  bool check_stop) {
  if (!KvsHasWordLength(*worker.config, word)) return 0;
  word = word.substr(0, kMaxStoredWordLength);
  if (const auto stopword = check_stop ? KvsLookupStopword(*worker.config, word) : std::nullopt) {
    KvsLogForWorker(worker, kLogDebug, "stop: '%s'-'%s'", stopword->word.c_str(), stopword->lang.c_str());
    KvsCountLanguage(worker, stopword->lang);
  } else if (worker.config->Phrase) {
    worker.words.push_back({AtPosition(worker, weight), std::string(word)});
  } else {
    CountWord(worker, word, weight);
  }
  return 0;
}

int KvsAppendCrossWord(KvsWorker& worker, const KvsServer& /*server*/, const KvsLinkWord& entry,
                       bool check_stop) {
  if (!KvsUsesCrossWords(*worker.config) || !KvsHasWordLength(*worker.config, entry.word)) return 0;
  if (check_stop && KvsLookupStopword(*worker.config, entry.word)) return 0;
  worker.cross_words.push_back(
      {AtPosition(worker, entry.intag), std::string(entry.word), std::string(entry.url)});
  return 0;
}

int KvsClearWords(KvsWorker& worker) {
  worker.words.clear();
  worker.word_sorted = 0;
  return 0;
}

int KvsClearCrossWords(KvsWorker& worker) {
  worker.cross_words.clear();
  return 0;
}

int KvsCompareWords(const KvsWord& a, const KvsWord& b) { return a.word.compare(b.word); }

}  // namespace quorvant
