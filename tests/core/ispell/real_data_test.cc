// Debian's English and Russian data give the same forms from files, from the tables and from a spell server.
#include <gmock/gmock.h>

#include <map>
#include <ranges>
#include <set>

#include "engine/core/charset/charset.h"
#include "engine/core/db/db.h"
#include "engine/core/ispell/normal_forms.h"
#include "engine/core/ispell/spell_client.h"
#include "engine/core/ispell/spell_tables.h"
#include "engine/core/setup/loader.h"
#include "tests/core/ispell/small_data.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/ispell_files.h"
#include "tests/support/spell_server.h"
#include "tests/support/sql_fixture.h"
#include "tests/support/utf8.h"

namespace quorvant {
namespace {

// The forms are multisets: their order does not matter, but a form given twice is an error.
const std::pair<const char*, std::multiset<std::string>> kRoots[] = {
    {"walk", {"walk"}},
    {"walking", {"walk"}},
    {"implied", {"imply"}},
    {"conveyed", {"convey"}},
    {"cities", {"city"}},
    {"fixes", {"fixes", "fix"}},
    {"dirtiest", {"dirty"}},
    {"cloudiness", {"cloudiness", "cloudy"}},
    {"builders", {"build", "builder"}},
    {"recreating", {"recreate", "create"}},
    // A root found under a prefix carries its flag: tire, cede, former, mate, make, enter, dispose and
    // natural have none of them. Each form comes once, though the prefix rules are tried twice.
    {"retiring", {"retiring", "tiring", "retire"}},
    {"receding", {"ceding", "recede"}},
    {"informer's", {"former's"}},
    {"inmates", {"mates", "inmate"}},
    {"remade", {"made"}},
    {"unmakes", {"makes", "unmake"}},
    {"reentering", {"entering", "reenter"}},
    {"indisposed", {"disposed", "indispose"}},
    {"unnaturally", {"naturally", "unnatural"}},
    {"citys", {}},
    {"книгами", {"книга"}},
    {"красного", {"красный"}},
    {"читали", {"читать"}},
    {"столами", {"стол"}},
    {"ёлкой", {"ёлка"}},
    {"книгаами", {}},
};

std::string Koi8(std::string_view text) { return FromUtf8(text, kCharsetKoi8r); }

// Loaded at the first call and then shared by the tests, which therefore must not change its
// config. Prefix rules are on, as the roots under prefixes need them.
TestEngine& FromFiles() {
  static TestEngine engine("LocalCharset koi8-r\nIspellUsePrefixes yes\n" + RussianIspell().Directives() +
                               EnglishIspell().Directives(),
                           1);
  return engine;
}

/// Compares the table's words, and a sample of the roots with each of their suffixes.
void ExpectTheFormsOfTheFiles(KvsWorker& worker) {
  const KvsConfig& data = FromFiles().config;
  EXPECT_EQ(worker.config->spells.size(), data.spells.size());
  EXPECT_EQ(DescribeRules(*worker.config), DescribeRules(data));
  Texts words;
  for (const auto& [word, roots] : kRoots) words.push_back(Koi8(word));
  for (size_t i = 0; i < data.spells.size(); i += 500) {
    const KvsSpellWord& root = data.spells[i];
    for (const KvsAffixRule& rule : data.affixes) {
      // A root takes a rule only of its own language, and only if it carries the rule's flag.
      if (rule.lang != root.lang || root.flags.find(rule.flag) == std::string::npos) continue;
      if (rule.type != kSuffixRule || !root.word.ends_with(rule.find) || !rule.regex.Matches(root.word))
        continue;
      // Inflects the root: with "e" to strip and "ing" to add, "make" becomes "mak" and then
      // "making". The lookup has to find the way back.
      words.push_back(root.word.substr(0, root.word.size() - rule.find.size()) + rule.repl);
      EXPECT_THAT(KvsListNormalForms(worker, words.back()), testing::Contains(root.word));
    }
  }
  // If the loops above had matched nothing, only the few words of the table would be compared.
  EXPECT_GT(words.size(), 1000U);
  for (const std::string& word : words) {
    // Whole lists are compared, so the forms must also come in the same order.
    EXPECT_EQ(KvsListNormalForms(worker, word), KvsListNormalForms(FromFiles().worker, word));
  }
}

TEST(IspellFiles, ALoadStartsFromNoRulesAndNoWords) {
  const TextFile settings("IspellUsePrefixes yes\n" + EnglishIspell().Directives());
  KvsConfig config;
  // Both loads go into the same config. If the second added to the first, it would count 90 rules
  // and 98408 words.
  for (int load = 1; load <= 2; ++load) {
    ASSERT_EQ(KvsReadConfigFile(config, settings.path(), 0, 1), 0);
    EXPECT_EQ(config.affixes.size(), 45U) << load;
    EXPECT_EQ(config.spells.size(), 49204U) << load;
  }
}

using RealIspellData = SqlTest;

TEST_F(RealIspellData, FromFiles) {
  for (const auto& [word, roots] : kRoots) {
    std::multiset<std::string> found;
    // The data is in KOI8-R and the table in UTF-8, so words are converted on the way in and forms
    // on the way out.
    for (const std::string& form : KvsListNormalForms(FromFiles().worker, Koi8(word))) {
      found.insert(ToUtf8(form, kCharsetKoi8r));
    }
    EXPECT_EQ(found, roots) << word;
  }
}

TEST_F(RealIspellData, APrefixNeverLeadsToARootWithoutItsFlag) {
  const KvsConfig& data = FromFiles().config;
  std::map<std::string, std::string> flags;  // Of all the entries of a word, for every third word.
  // Only picks the words to be tested. Their flags are gathered in a second pass, because a word
  // may have several entries with different flags.
  for (size_t i = 0; i < data.spells.size(); i += 3) {
    const KvsSpellWord& root = data.spells[i];
    if (root.lang == EnglishIspell().lang) flags[root.word] = "";
  }
  // Goes through every entry, not every third. A flag missed here would make a root that rightly
  // takes a prefix look like an error.
  for (const KvsSpellWord& root : data.spells) {
    if (flags.contains(root.word)) flags[root.word] += root.flags;
  }
  // The view is lazy and reads the rules each time it is walked. `type` is captured by value
  // because the parameter is gone by then.
  const auto rules_of = [&data](char type) {
    return data.affixes | std::views::filter([type](const KvsAffixRule& rule) {
             return rule.lang == EnglishIspell().lang && rule.type == type;
           });
  };
  size_t words = 0;
  for (const auto& [root, root_flags] : flags) {
    for (const KvsAffixRule& suffix : rules_of(kSuffixRule)) {
      if (root_flags.find(suffix.flag) == std::string::npos || !root.ends_with(suffix.find) ||
          !suffix.regex.Matches(root)) {
        continue;
      }
      for (const KvsAffixRule& prefix : rules_of(kPrefixRule)) {
        if (root_flags.find(prefix.flag) != std::string::npos || root.starts_with(prefix.repl)) continue;
        // For example "un", "make" and "s" give "unmakes", which must not lead to "make", as that
        // root has no flag for the prefix.
        const std::string word = prefix.repl + root.substr(0, root.size() - suffix.find.size()) + suffix.repl;
        ++words;
        EXPECT_THAT(KvsListNormalForms(FromFiles().worker, word), testing::Not(testing::Contains(root)))
            << word;
      }
    }
  }
  // Shows that the loops did build words; with none, the test would pass without checking
  // anything.
  EXPECT_GT(words, 50000U);
}

TEST_F(RealIspellData, FromTheTablesAfterAnExport) {
  config.LocalCharset = kCharsetKoi8r;
  // One transaction spans the whole export; without it each statement would be committed by
  // itself.
  KvsDbExecute(worker, "BEGIN");
  for (const IspellFiles* files : {&RussianIspell(), &EnglishIspell()}) {
    ASSERT_EQ(KvsReadAffixFile(config, files->lang, files->affixes, &worker), 0);
    ASSERT_EQ(KvsExportDictionary(worker, files->lang, files->dictionary, false), 0);
  }
  KvsDbExecute(worker, "COMMIT");
  // Drops the rules that were read from the files, so that what is compared below can only have
  // come from the tables.
  KvsReleaseIspellData(config);
  KvsSetIspellFlags(config, kIspellFromSql | kIspellPrefixes);
  ASSERT_EQ(KvsLoadSpellTables(worker), 0);
  ExpectTheFormsOfTheFiles(worker);
}

TEST_F(RealIspellData, FromASpellServer) {
  const SpellServer server(FromFiles().config);
  // The client is given no files and no tables, only the server's address, so both languages
  // counted below came from the server.
  TestEngine client("IspellMode server " + server.host());
  EXPECT_EQ(client.config.ispell_lang_count, 2);
  ExpectTheFormsOfTheFiles(client.worker);
  for (const auto& [word, roots] : kRoots) {
    // Asking the server for a word and searching the data that the client holds must give the same
    // forms.
    EXPECT_EQ(KvsListNormalFormsRemote(client.worker, Koi8(word)),
              KvsListNormalForms(client.worker, Koi8(word)));
  }
}

}  // namespace
}  // namespace quorvant
