// A few words and rules in two languages, and what the tests of this folder share.
#pragma once

#include <string>
#include <vector>

#include "engine/core/base/files.h"
#include "engine/core/ispell/affixes.h"
#include "engine/core/ispell/dictionary.h"

namespace quorvant {

using Texts = std::vector<std::string>;

inline void IndexIspellData(KvsConfig& config) {
  KvsIndexDictionary(config);
  KvsIndexAffixRules(config);
}

// Gives four rules, six words and two languages, and the offsets in the spell client test are
// built on these numbers, so an entry added here moves them. "walk" comes twice with different
// flags and counts as two words. The second G rule swaps a final "e" for "ing", which makes
// "making" of "make", and the A rule puts "re" in front.
inline void AddSmallData(KvsConfig& config) {
  config.ispell_mode |= kIspellPrefixes;
  KvsAppendAffixRule(config, 'G', "en", "[^e]", "", "ing", kSuffixRule);
  KvsAppendAffixRule(config, 'G', "en", "e", "e", "ing", kSuffixRule);
  KvsAppendAffixRule(config, 'A', "en", "[^w]", "", "re", kPrefixRule);
  KvsAppendAffixRule(config, 'N', "de", "en", "en", "", kSuffixRule);
  KvsAppendSpellWord(config, "walk", "A", "en");
  KvsAppendSpellWord(config, "walk", "G", "en");
  KvsAppendSpellWord(config, "walking", "", "en");
  KvsAppendSpellWord(config, "make", "AG", "en");
  KvsAppendSpellWord(config, "talk", "", "en");
  KvsAppendSpellWord(config, "gehen", "N", "de");
  IndexIspellData(config);
}

/// A file that lasts as long as the object.
class TextFile {
 public:
  // The member directory_ is built before this body runs, so path() already has a directory to
  // name.
  explicit TextFile(std::string_view text) { KvsWriteFile(path(), {text}); }
  std::string path() const { return directory_.path() + "/file"; }

 private:
  KvsPrivateDirectory directory_;
};

inline Texts DescribeWords(const KvsConfig& config) {
  Texts texts;
  for (const KvsSpellWord& entry : config.spells)
    texts.push_back(entry.lang + ' ' + entry.word + '/' + entry.flags);
  return texts;
}

// A suffix rule S that turns "y" into "ies" for the language "x" reads "x sS y$ -y +ies".
inline Texts DescribeRules(const KvsConfig& config) {
  Texts texts;
  for (const KvsAffixRule& rule : config.affixes) {
    texts.push_back(rule.lang + ' ' + rule.type + rule.flag + ' ' + rule.mask + " -" + rule.find + " +" +
                    rule.repl);
  }
  return texts;
}

}  // namespace quorvant
