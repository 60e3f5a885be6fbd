/*
 * Loads stopwords from a file and from a database table and looks them up again, comparing the
 * language that comes with each word.
 */
#include "engine/core/words/stopwords.h"

#include <gmock/gmock.h>

#include <thread>

#include "tests/support/engine_fixture.h"
#include "tests/support/mariadb.h"

namespace quorvant {
namespace {

std::string LanguageOf(const KvsConfig& config, std::string_view word) {
  // A word without a language gives "", so a word that is not in the list needs a text of its own.
  return KvsLookupStopword(config, word).value_or(KvsStopEntry{"", "no stopword"}).lang;
}

TEST(Stopwords, ComeFromAFile) {
  const TempDir files;
  KvsConfig config;
  EXPECT_EQ(KvsReadStopwordFile(config, files / "none"), 1);
  EXPECT_EQ(config.error_text,
            "Can't open stopwords file '" + files / "none" + "' (No such file or directory)");

  // Tabs part the fields, so "new york" is one word. The third field, the carriage return and the
  // empty line leave no trace, and "english" is kept as "en".
  ASSERT_EQ(KvsReadStopwordFile(
                config, files.Write("list", "the\tenglish\tx\r\n\nle\tfr\nnew york\ten\nle\ten\nbare")),
            0);
  const std::pair<const char*, const char*> cases[] = {{"the", "en"},      {"The", "no stopword"},
                                                       {"new york", "en"}, {"new", "no stopword"},
                                                       {"le", ""},         {"bare", ""}};
  // "le" stands in the file under two languages and ends up as one entry with none, hence four
  // entries from five lines.
  for (const auto& [word, lang] : cases) EXPECT_EQ(LanguageOf(config, word), lang) << word;
  EXPECT_EQ(config.stopwords.size(), 4U);
}

TEST(Stopwords, ComeFromATableWhileAnotherWorkerLooksThemUp) {
  TestDatabase database;
  database.Query("INSERT INTO stopword SELECT CONCAT('w',seq),'en' FROM seq_1_to_500");
  TestEngine engine(database.DbAddr());
  EXPECT_EQ(KvsReadStopwordTable(engine.worker, "missing"), kFailed);
  ASSERT_EQ(KvsReadStopwordTable(engine.worker, "stopword"), kDone);
  EXPECT_EQ(LanguageOf(engine.config, "w7"), "en");

  // A reload must not show a list that is empty or half filled: w499 has to be found at every
  // moment. The thread is declared after the engine, so it is joined before the engine goes.
  const std::jthread reader([&] {
    for (int i = 0; i < 20000; ++i) ASSERT_TRUE(KvsLookupStopword(engine.config, "w499"));
  });
  for (int i = 0; i < 20; ++i) ASSERT_EQ(KvsReadStopwordTable(engine.worker, "stopword"), kDone);
  // Loading the table again meets each word a second time. The copies merge into one entry, which
  // loses its language even though both say "en".
  EXPECT_EQ(LanguageOf(engine.config, "w7"), "");
  EXPECT_EQ(engine.config.stopwords.size(), 500U);
}

}  // namespace
}  // namespace quorvant
