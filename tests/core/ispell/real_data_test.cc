// Debian's English and Russian data give the same forms from files, from the tables and from a spell server.
#include <gmock/gmock.h>

#include <set>

#include "engine/core/charset/charset.h"
#include "engine/core/db/db.h"
#include "engine/core/ispell/normal_forms.h"
#include "engine/core/ispell/spell_client.h"
#include "engine/core/ispell/spell_tables.h"
#include "tests/core/ispell/small_data.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/ispell_files.h"
#include "tests/support/spell_server.h"
#include "tests/support/sql_fixture.h"
#include "tests/support/utf8.h"

namespace quorvant {
namespace {

const std::pair<const char*, std::set<std::string>> kRoots[] = {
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
    {"unmakes", {"makes", "unmake", "make"}},
    {"citys", {}},
    {"книгами", {"книга"}},
    {"красного", {"красный"}},
    {"читали", {"читать"}},
    {"столами", {"стол"}},
    {"ёлкой", {"ёлка"}},
    {"книгаами", {}},
};

std::string Koi8(std::string_view text) { return FromUtf8(text, kCharsetKoi8r); }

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
      if (rule.lang != root.lang || root.flags.find(rule.flag) == std::string::npos) continue;
      if (rule.type != kSuffixRule || !root.word.ends_with(rule.find) || !rule.regex.Matches(root.word))
        continue;
      words.push_back(root.word.substr(0, root.word.size() - rule.find.size()) + rule.repl);
      EXPECT_THAT(KvsListNormalForms(worker, words.back()), testing::Contains(root.word));
    }
  }
  EXPECT_GT(words.size(), 1000U);
  for (const std::string& word : words) {
    EXPECT_EQ(KvsListNormalForms(worker, word), KvsListNormalForms(FromFiles().worker, word));
  }
}

using RealIspellData = SqlTest;

TEST_F(RealIspellData, FromFiles) {
  for (const auto& [word, roots] : kRoots) {
    std::set<std::string> found;
    for (const std::string& form : KvsListNormalForms(FromFiles().worker, Koi8(word))) {
      found.insert(ToUtf8(form, kCharsetKoi8r));
    }
    EXPECT_EQ(found, roots) << word;
  }
}

TEST_F(RealIspellData, FromTheTablesAfterAnExport) {
  config.LocalCharset = kCharsetKoi8r;
  KvsDbExecute(worker, "BEGIN");
  for (const IspellFiles* files : {&RussianIspell(), &EnglishIspell()}) {
    ASSERT_EQ(KvsReadAffixFile(config, files->lang, files->affixes, &worker), 0);
    ASSERT_EQ(KvsExportDictionary(worker, files->lang, files->dictionary, false), 0);
  }
  KvsDbExecute(worker, "COMMIT");
  KvsReleaseIspellData(config);
  KvsSetIspellFlags(config, kIspellFromSql | kIspellPrefixes);
  ASSERT_EQ(KvsLoadSpellTables(worker), 0);
  ExpectTheFormsOfTheFiles(worker);
}

TEST_F(RealIspellData, FromASpellServer) {
  const SpellServer server(FromFiles().config);
  TestEngine client("IspellMode server " + server.host());
  EXPECT_EQ(client.config.ispell_lang_count, 2);
  ExpectTheFormsOfTheFiles(client.worker);
  for (const auto& [word, roots] : kRoots) {
    EXPECT_EQ(KvsListNormalFormsRemote(client.worker, Koi8(word)),
              KvsListNormalForms(client.worker, Koi8(word)));
  }
}

}  // namespace
}  // namespace quorvant
