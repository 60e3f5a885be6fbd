/*
 * Feeds the dictionary and affix readers small files with odd lines, and builds the index from
 * rules and words appended by hand. Both ways fill the lists of words and rules in the config,
 * which the tests read back as short texts. Languages and forms can be looked up only after
 * IndexIspellData has run over those lists.
 */
#include <gmock/gmock.h>

#include "engine/core/charset/charset.h"
#include "engine/core/ispell/normal_forms.h"
#include "tests/core/ispell/small_data.h"

namespace quorvant {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

TEST(DictionaryFile, TakesWordsInLowerCaseWithTheirFlags) {
  // Each line has its own catch: capitals are lowered, also in KOI8-R, where F3 F4 becomes D3 D4.
  // Flags end at the first character that is not a letter, so "S-x" gives S, and the eleventh flag
  // is cut off. The language "eng" is kept as "en".
  const TextFile file("Apple/SMG\r\napple\r\nbee/S-x\nmany/ABCDEFGHIJK\n\xF3\xF4/K");
  KvsConfig config;
  config.LocalCharset = kCharsetKoi8r;
  ASSERT_EQ(KvsReadDictionaryFile(config, "eng", file.path()), 0);
  EXPECT_THAT(DescribeWords(config),
              ElementsAre("en apple/SMG", "en apple/", "en bee/S", "en many/ABCDEFGHIJ", "en \xD3\xD4/K"));

  KvsReleaseIspellData(config);
  ASSERT_EQ(KvsReadDictionaryFile(config, "en", file.path(), /*skip_without_flags=*/true, "ab"), 0);
  EXPECT_THAT(DescribeWords(config), ElementsAre("en apple/SMG", "en bee/S"));

  EXPECT_EQ(KvsReadDictionaryFile(config, "en", file.path() + ".missing"), 1);
  EXPECT_EQ(KvsReadAffixFile(config, "en", file.path() + ".missing"), 1);
  // The failed reads leave the two words already loaded in place.
  EXPECT_EQ(config.spells.size(), 2U);
}

TEST(AffixFile, ReadsTheRulesOfItsSectionsAndSkipsMalformedOnes) {
  const std::string longest_mask(kMaxAffixMaskLength, 'm');
  const std::string too_long(kMaxAffixLength + 1, 'x');
  // Each rule is a mask, then what to strip, then what to add. " E > -E,ING" is stored with mask
  // e$, strips "e" and adds "ing", which makes "making" of "make". The lines at the end test the
  // limits: a mask of exactly the greatest length stays, and one letter more drops the rule.
  const TextFile file(
      "before > section\n"
      "PREFIXES\nflag *A:\n . > RE\n"
      "suffixes\nFlag  g:\n"
      " E > -E,ING # a > comment\n"
      " [^E] Y\t> ING\r\n"
      " T > -T,-\n"
      " e\n> nomask\n a >,nofind\n# x > y\n\n" +
      longest_mask + ">s\n" + longest_mask + "m>s\n a > " + too_long + "\n a > -" + too_long + ",s\n");
  const Texts suffixes = {"en sg e$ -e +ing", "en sg [^e]y$ - +ing", "en sg t$ -t +",
                          "en sg " + longest_mask + "$ - +s"};
  KvsConfig config;
  ASSERT_EQ(KvsReadAffixFile(config, "en", file.path()), 0);
  EXPECT_EQ(DescribeRules(config), suffixes);

  KvsReleaseIspellData(config);
  KvsSetIspellFlags(config, kIspellPrefixes);
  ASSERT_EQ(KvsReadAffixFile(config, "en", file.path()), 0);
  // Prefix rules are read only under this setting, and their masks are anchored at the front
  // instead of the end.
  EXPECT_EQ(DescribeRules(config).at(0), "en pA ^. - +re");
  EXPECT_EQ(config.affixes.size(), suffixes.size() + 1);
}

TEST(IspellIndex, OrdersRulesByTypeLanguageAndTail) {
  KvsConfig config;
  KvsSetIspellFlags(config, kIspellPrefixes);
  for (const char* repl : {"es", "\xC1", "s", "ing"})
    KvsAppendAffixRule(config, 'X', "en", "", "", repl, kSuffixRule);
  KvsAppendAffixRule(config, 'X', "de", "", "", "t", kSuffixRule);
  for (const char* repl : {"un", "re"}) KvsAppendAffixRule(config, 'X', "en", "", "", repl, kPrefixRule);
  KvsAppendSpellWord(config, "word", "", "en");
  IndexIspellData(config);

  Texts order;
  for (const KvsAffixRule& rule : config.affixes) order.push_back(rule.repl);
  // Suffixes are compared from their last byte backwards, so "ing" sorts by g, and "s" comes
  // before "es". Bytes count as unsigned, which puts C1 last.
  EXPECT_THAT(order, ElementsAre("re", "un", "t", "ing", "s", "es", "\xC1"));
  // Positions 4 and 5 above are "s" and "es", the two suffixes that end in s.
  EXPECT_EQ(config.suffix_index[0].first['s'], 4);
  EXPECT_EQ(config.suffix_index[0].last['s'], 5);
  EXPECT_EQ(config.suffix_index[0].first['t'], -1) << "a language without words is not indexed";
}

TEST(IspellIndex, StartsAnewEachTimeAndHoldsSixteenLanguages) {
  KvsConfig config;
  KvsWorker worker(config, 0);
  // Adds 17 languages from q down to a. Sorted, a to p take places 0 to 15, and q finds no room.
  for (char letter = 'q'; letter >= 'a'; --letter) KvsAppendSpellWord(config, {&letter, 1}, "", {&letter, 1});
  for (int round = 0; round < 2; ++round) {
    IndexIspellData(config);
    EXPECT_EQ(config.ispell_lang_count, 16);
    EXPECT_EQ(KvsFindLangIndex(config, "b"), 1);
    EXPECT_THAT(KvsListNormalForms(worker, "p"), ElementsAre("p"));
    EXPECT_THAT(KvsListNormalForms(worker, "q"), IsEmpty());
  }
}

}  // namespace
}  // namespace quorvant
