// The ispell affix rules, which say how prefixes and suffixes change a root.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/core/records/config.h"
#include "engine/core/records/worker.h"

namespace quorvant {

/// The values of a rule's `type`.
inline constexpr char kPrefixRule = 'p';
inline constexpr char kSuffixRule = 's';

inline constexpr size_t kMaxAffixMaskLength = 31;  ///< Without its anchor.
inline constexpr size_t kMaxAffixLength = 15;      ///< Of `find` and of `repl`.

/// Adds the rules of an affix file, skipping malformed ones. With a worker each rule is also inserted into
/// the affix table or, with `dump`, printed as the statement that would; failed inserts are reported on
/// standard output and do not stop it. 0, or 1 when the file cannot be read, which changes nothing.
int KvsReadAffixFile(KvsConfig& config, std::string_view lang, const std::string& path,
                     KvsWorker* worker = nullptr, bool dump = false);

/// Adds a rule, anchoring and compiling its mask; it applies after KvsIndexAffixRules. Ignores a rule with a
/// text that is too long, and a prefix rule unless `ispell_mode` has kIspellPrefixes. Returns 0.
int KvsAppendAffixRule(KvsConfig& config, char flag, std::string_view lang, std::string_view mask,
                       std::string_view find, std::string_view repl, char type);

/// `field` without blanks, tabs and hyphens.
std::string KvsStripAffixField(std::string_view field);

/// Sorts the rules and indexes those of the languages that KvsIndexDictionary has numbered.
void KvsIndexAffixRules(KvsConfig& config);

/// The order of the rules: prefix rules first, then by language, then by `repl`, which suffix rules compare
/// from its end.
int KvsCompareAffixRules(const KvsAffixRule& a, const KvsAffixRule& b);

/// Compares two texts from their last bytes backwards. A tail comes before the text that ends with it.
int KvsCompareTails(std::string_view a, std::string_view b);

/// The same for the last `n` bytes alone; -1 when `word` agrees as far as it goes but is shorter than `n`.
int KvsCompareTailsN(std::string_view word, std::string_view tail, size_t n);

}  // namespace quorvant
