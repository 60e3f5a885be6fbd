// Reduces words to their dictionary forms, and counts the languages that a document's words belong to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/records/worker.h"

namespace quorvant {

inline constexpr size_t kMaxNormalForms = 511;
inline constexpr size_t kMaxNormalizedLength = 56;

/// Whether `word` has a length at which its forms are looked for.
inline bool KvsIsNormalizable(const KvsConfig& config, std::string_view word) {
  return KvsHasWordLength(config, word) && word.size() <= kMaxNormalizedLength;
}

/// The forms of a lower-case word in the current language, or in all when there is none: the word itself if
/// the dictionary has it, then each root that a rule leads to, each form once. Each form counts one word for
/// its language. Empty when there is none.
std::vector<std::string> KvsListNormalForms(KvsWorker& worker, std::string_view word);

/// The dictionary's entry for `word` that carries `flag` (0: any entry) and `also` (0: no other), or null.
/// With kIspellFromSql and no words in memory the spell table answers, whatever the flags; that answer lasts
/// until the next.
const KvsSpellWord* KvsLookupSpellWord(KvsWorker& worker, std::string_view word, char flag, char also = 0);

/// The dictionary's entry for the root from which `rule` makes `word`, or null. After a prefix was taken off
/// `word`, the root must carry that prefix rule's flag, `prefix_flag`, too. Counts no language.
const KvsSpellWord* KvsTrySuffixRule(std::string_view word, const KvsAffixRule& rule, KvsWorker& worker,
                                     char prefix_flag = 0);

/// Undoes a prefix rule and appends to `roots` what the dictionary has for the rest, as it is and through the
/// suffix rules that language `block` lists under `index_byte`, among roots that carry both rules' flags.
/// Appends no form twice, and counts no language. Returns how the beginning of `word` compares with the
/// rule's `repl`: 0 when the prefix is there.
int KvsTryPrefixRule(std::string_view word, const KvsAffixRule& rule, KvsWorker& worker, int block,
                     uint8_t index_byte, std::vector<KvsSpellWord>& roots);

/// Makes `lang`, in any letter case, the current language: its dictionary alone is searched, if there is one,
/// and its counter becomes the current one, unless it is new and all counters are in use.
void KvsSelectLanguage(KvsWorker& worker, std::string_view lang);

/// Adds one word to the counter that selecting `lang` would make current. The current language stays.
void KvsCountLanguage(KvsWorker& worker, std::string_view lang);

}  // namespace quorvant
