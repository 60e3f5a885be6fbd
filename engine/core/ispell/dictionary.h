// The ispell dictionary: root words, each with the letters of the affix rules that apply to it.
// Load and index the ispell data before workers share the configuration; afterwards they are only read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/core/records/config.h"
#include "engine/core/records/worker.h"

namespace quorvant {

inline constexpr size_t kMaxSpellFlags = 10;

/// Adds the "word/FLAGS" lines of a file. `skip_without_flags` leaves out the lines without a slash, and
/// `first_letters`, unless empty, the words that begin with none of its bytes.
/// 0, or 1 when the file cannot be read, which changes nothing.
int KvsReadDictionaryFile(KvsConfig& config, std::string_view lang, const std::string& path,
                          bool skip_without_flags = false, std::string_view first_letters = "");

/// Inserts the words of a file into the spell table or, with `dump`, prints the statements that would.
/// Failed inserts are reported on standard output and do not stop it. 0, or 1 when the file cannot be read.
int KvsExportDictionary(KvsWorker& worker, std::string_view lang, const std::string& path, bool dump);

/// Adds a word, with `flags` and `lang` cut to their limits. It is found after KvsIndexDictionary. Returns 0.
int KvsAppendSpellWord(KvsConfig& config, std::string_view word, std::string_view flags,
                       std::string_view lang);

/// Sorts the words and numbers their first kMaxLanguages languages anew. Call KvsIndexAffixRules next, since
/// the rules are indexed by these numbers.
void KvsIndexDictionary(KvsConfig& config);

/// The number of the index block of exactly this language, or -1.
int KvsFindLangIndex(const KvsConfig& config, std::string_view lang);

/// The order of the dictionary: by language, then by word.
int KvsCompareSpellWords(const KvsSpellWord& a, const KvsSpellWord& b);

/// Sets `ispell_mode` to these KvsIspellFlag bits and returns them.
int KvsSetIspellFlags(KvsConfig& config, int flags);

/// Drops the dictionary, the rules, their indexes and the name of the spell server.
void KvsReleaseIspellData(KvsConfig& config);

}  // namespace quorvant
