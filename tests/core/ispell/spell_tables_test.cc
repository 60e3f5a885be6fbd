/*
 * Runs the affix and spell tables against a real SQL database: files become INSERT statements or
 * rows, rows are loaded into memory, and single words are looked up by query. The tests work on
 * the config and worker of the SQL fixture and compare either rows or the text that an operation
 * prints.
 */
#include "engine/core/ispell/spell_tables.h"

#include <gmock/gmock.h>

#include <functional>

#include "engine/core/base/text.h"
#include "engine/core/ispell/normal_forms.h"
#include "tests/core/ispell/small_data.h"
#include "tests/support/sql_fixture.h"

namespace quorvant {
namespace {

using testing::ElementsAre;
using testing::FieldsAre;
using testing::IsEmpty;
using testing::MatchesRegex;
using testing::Pointee;

using SpellTables = SqlTest;

// A result other than 0 gives "failed" in place of the text, so comparing the text checks the
// result too.
std::string Printed(const std::function<int()>& operation) {
  testing::internal::CaptureStdout();
  const int result = operation();
  const std::string text = testing::internal::GetCapturedStdout();
  return result == 0 ? text : "failed";
}

TEST_F(SpellTables, PrintedStatementsQuoteEveryValueAndLoadBack) {
  const std::string longest(kMaxAffixMaskLength, '.');
  const TextFile affixes("prefixes\nflag A:\n . > re\nsuffixes\nflag ':\n" + longest + " > -e,'s\n");
  const TextFile words("O'Hara/M\n");
  // On the way from file to statement, a prefix mask gets "^" in front, a suffix mask gets "$"
  // behind, and the word is put in lower case.
  const std::string dump = Printed([&] {
    return KvsReadAffixFile(config, "x'", affixes.path(), &worker, true) +
           KvsExportDictionary(worker, "x'", words.path(), true);
  });
  EXPECT_EQ(dump,
            "INSERT INTO affix (flag,type,lang,mask,find,repl) VALUES ('A','p','x\\'','^.','','re');\n"
            "INSERT INTO affix (flag,type,lang,mask,find,repl) VALUES ('\\'','s','x\\'','" +
                longest +
                "$','e','\\'s');\nINSERT INTO spell (word,flag,lang) VALUES ('o\\'hara','M','x\\'');\n");

  // Runs each printed line as SQL, which fails if a quote in a value was left bare.
  for (std::string_view rest = dump; const auto statement = KvsNextLine(rest);) Rows(std::string(*statement));
  Rows("INSERT INTO affix VALUES ('S','s','x ','y  ','y ','ies ')");
  KvsReleaseIspellData(config);
  ASSERT_EQ(KvsLoadSpellTables(worker), 0);
  // The trailing blanks are gone and the bare mask "y" has gained its "$", while the mask that
  // already had one gets no second. The prefix rule was inserted too but is not loaded; this test
  // does not set kIspellPrefixes.
  EXPECT_THAT(DescribeRules(config), ElementsAre("x sS y$ -y +ies", "x' s' " + longest + "$ -e +'s"));
  EXPECT_THAT(DescribeWords(config), ElementsAre("x' o'hara/M"));
}

TEST_F(SpellTables, ExportReportsEachFailureAndGoesOn) {
  // The CHECK makes the database refuse the middle word, so the third one shows that the import
  // went on.
  Rows("ALTER TABLE spell ADD CHECK (word<>'bad')");
  Rows("ALTER TABLE affix ADD CHECK (repl<>'bad')");
  const TextFile words("one\nbad/S\nthree\n");
  const TextFile affixes("suffixes\nflag S:\n . > bad\nprefixes\n . > re\n");
  EXPECT_THAT(Printed([&] { return KvsExportDictionary(worker, "en", words.path(), false); }),
              MatchesRegex("InsertSpell 1: #4025[^\n]*\nINSERT INTO spell [^\n]*'bad','S','en'\\);\n"
                           "2 words imported, 1 errors\n"));
  EXPECT_THAT(Printed([&] { return KvsReadAffixFile(config, "en", affixes.path(), &worker); }),
              MatchesRegex("InsertAffix 1: #4025[^\n]*\n1 rules imported, 1 errors\n"));
  EXPECT_THAT(Rows("SELECT CONCAT(type,mask,repl) FROM affix"), ElementsAre("p.re"));
  EXPECT_EQ(KvsExportDictionary(worker, "en", words.path() + ".missing", false), 1);
}

TEST_F(SpellTables, AnswerForSingleWordsWhileNoneAreInMemory) {
  KvsSetIspellFlags(config, kIspellFromSql);
  Rows("INSERT INTO spell VALUES ('a','','de'),('a','ABCDEFGHIJK','eng'),('b','AB','en'),('b','','de')");
  // Both words have an "en" row with flags and a "de" row without, inserted in opposite orders,
  // and the one with flags wins each time. Longer flags and languages come back cut to ten and two
  // characters.
  EXPECT_THAT(KvsLookupSpellRow(worker, "a"), Pointee(FieldsAre("a", "ABCDEFGHIJ", "en")));
  EXPECT_THAT(KvsLookupSpellRow(worker, "b"), Pointee(FieldsAre("b", "AB", "en")));

  EXPECT_THAT(KvsListNormalForms(worker, "it's"), IsEmpty());
  // A look-up that finds nothing leaves the row of the last one that succeeded.
  EXPECT_EQ(worker.spell_row.word, "b");
  ASSERT_EQ(InsertSpell(worker, "", "en", "it's"), 0);
  EXPECT_THAT(KvsListNormalForms(worker, "it's"), ElementsAre("it's"));
}

TEST_F(SpellTables, AMissingTableIsReported) {
  ASSERT_EQ(InsertAffix(worker, 'S', "en", ".", "", "s", "s"), 0);
  Rows("RENAME TABLE spell TO hidden");
  EXPECT_EQ(KvsLoadSpellTables(worker), 1);
  // A row that is found would count as 1 and give "failed", so this match also demands a null
  // result.
  EXPECT_THAT(Printed([&] { return KvsLookupSpellRow(worker, "a") != nullptr; }),
              MatchesRegex("Warning: #1146.*<br>Ispell mode cannot work properly<br>\n"));
  EXPECT_EQ(KvsWipeSpellTables(worker), kFailed);
  // The wipe failed on the missing table and must not have emptied the other one.
  EXPECT_THAT(Rows("SELECT flag FROM affix"), ElementsAre("S"));

  Rows("RENAME TABLE hidden TO spell");
  ASSERT_EQ(InsertSpell(worker, "", "en", "a"), 0);
  EXPECT_EQ(KvsWipeSpellTables(worker), kDone);
  EXPECT_THAT(Rows("SELECT flag FROM affix UNION ALL SELECT flag FROM spell"), IsEmpty());
}

}  // namespace
}  // namespace quorvant
