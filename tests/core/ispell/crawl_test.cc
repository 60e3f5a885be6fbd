// Pages that are crawled with ispell data, and the example search program over them.
#include "tests/support/crawl.h"

#include <gmock/gmock.h>

#include "engine/core/charset/charset.h"
#include "tests/support/ispell_files.h"
#include "tests/support/nginx.h"
#include "tests/support/process.h"
#include "tests/support/utf8.h"

namespace quorvant {
namespace {

using testing::FieldsAre;
using testing::HasSubstr;
using testing::StartsWith;

// Serves an English page and a Russian one in KOI8-R from a temporary directory. The crawl is
// given only the English address and reaches the other page through its link. The order of the
// members matters: nginx_ needs the path of site_, the addresses need nginx_, and common_ needs
// english_.
class IspellCrawl : public testing::Test {
 protected:
  IspellCrawl() {
    site_.Write("index.html",
                "<title>Streets</title><body><a href=ru.html>She was walking through the old cities</a>");
    site_.Write("ru.html",
                FromUtf8("<title>Shelf</title><body>На полках лежали красные книги и старые письма: walked",
                         kCharsetKoi8r));
  }

  RunResult Search(const std::string& settings, std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(),
                     {BuiltProgram("examples/search"), site_.Write("search.conf", settings)});
    return RunProgram(arguments);
  }

  TempDir site_;
  Nginx nginx_{site_.path()};
  const std::string english_ = nginx_.Url("/index.html");
  const std::string russian_ = nginx_.Url("/ru.html");
  const std::string common_ = "LocalCharset koi8-r\nCharSet koi8-r\nRobots no\nServer " + english_ + '\n';
};

TEST_F(IspellCrawl, APageIsFoundByAnotherFormAndHasItsLanguage) {
  const std::string settings = common_ + EnglishIspell().Directives() + RussianIspell().Directives();
  Crawl crawl(settings);
  crawl.Run();
  EXPECT_EQ(crawl.Row(english_, "lang"), "en");
  EXPECT_EQ(crawl.Row(russian_, "lang"), "ru");
  // Both sides are reduced to the same roots: "walks" meets "walking" and "city" meets "cities".
  // The Russian page has "walked" but no city.
  EXPECT_THAT(crawl.Find("city walks"), testing::ElementsAre(english_));
  EXPECT_THAT(Search(crawl.database.DbAddr() + settings, {FromUtf8("КРАСНАЯ КНИГА", kCharsetKoi8r)}),
              FieldsAre(0, "1 found\n" + russian_ + "\tShelf\n", testing::_));
}

TEST_F(IspellCrawl, TheIndexerAndTheSearchProgramLoadTheTables) {
  Crawl crawl(common_ + "IspellMode db");
  // With all three flags on "walk", the rules lead "walked", "walking" and "walks" back to it.
  crawl.database.Query(
      "INSERT INTO spell VALUES ('walk','DGS','en'); INSERT INTO affix VALUES "
      "('D','s','en','.','','ed'),('G','s','en','.','','ing'),('S','s','en','.','','s')");
  crawl.Run();
  const std::string settings = crawl.database.DbAddr() + "IspellMode db\n";
  // Both pages have a form of "walk", but "Shelf" is the title of the Russian one, so one page is
  // left.
  EXPECT_EQ(Search(settings, {"Walks & -shelf", "bool"}).output, "1 found\n" + english_ + "\tStreets\n");
  EXPECT_EQ(Search(settings, {"walks shelf", "any", "1"}).output, "2 found\n" + russian_ + "\tShelf\n");
  EXPECT_THAT(Search(settings, {"walks", "some"}), FieldsAre(1, "", StartsWith("Usage:")));
  EXPECT_THAT(Search("Spell en /missing\n", {"walks"}), FieldsAre(1, "", HasSubstr("Can't load dictionary")));
  // The drops add up. In the second turn both tables are gone and the message names affix, so the
  // rules are loaded before dict is searched.
  for (const std::string table : {"dict", "affix"}) {
    crawl.database.Query("DROP TABLE " + table);
    EXPECT_THAT(Search(settings, {"walks"}), FieldsAre(1, "", HasSubstr(table + "' doesn't exist")));
  }
}

}  // namespace
}  // namespace quorvant
