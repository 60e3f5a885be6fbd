// What a body leaves in the row and in the word tables.
#include <gmock/gmock.h>

#include <chrono>
#include <set>

#include "engine/core/charset/charset.h"
#include "tests/index/step/sites.h"
#include "tests/support/utf8.h"

namespace quorvant {
namespace {

using testing::ElementsAre;

std::string SecondsOf(std::filesystem::file_time_type time) {
  const auto since_1970 = std::chrono::file_clock::to_sys(time).time_since_epoch();
  return std::to_string(std::chrono::floor<std::chrono::seconds>(since_1970).count());
}

TEST(Digest, AnEmptyPageIsStoredOnItsFirstVisit) {
  Site site;
  site.Put("pear.html", "");
  const std::string url = site.Url("pear.html");
  Crawl crawl("Robots no\nUrlFileWeight 1\nServer " + url);
  crawl.Run();
  const std::string first_date = SecondsOf(std::filesystem::last_write_time(site.root / "pear.html"));
  EXPECT_EQ(crawl.Row(url, "status,content_type,last_mod_time,docsize,crc32"),
            "200 text/html " + first_date + " 0 0");
  EXPECT_THAT(crawl.Find("pear"), ElementsAre(url));

  // Once stored, an empty body is the same as the last one, whatever its date.
  site.Put("pear.html", "");
  crawl.database.Query("DELETE FROM dict");
  crawl.Revisit();
  EXPECT_EQ(crawl.Row(url, "status,last_mod_time"), "200 " + first_date);
  EXPECT_THAT(crawl.Find("pear"), testing::IsEmpty());
}

TEST(Digest, HrefOnlyKeepsTheWordsOfPlainTextAndUrlsButNoneOfHtml) {
  Site site;
  site.Put("index.html", "<title>quince</title><body>medlar " + Link("notes.txt") + "</body>");
  site.Put("notes.txt", "sloe");
  Crawl crawl("Robots no\nHrefOnly *\nUrlFileWeight 1\n" + site.ServerLine());
  EXPECT_EQ(crawl.Run(), 2);
  EXPECT_EQ(crawl.Row(site.Url(), "title,txt"), "quince medlar link ");
  for (const char* word : {"quince", "medlar", "link"}) EXPECT_THAT(crawl.Find(word), testing::IsEmpty());
  EXPECT_THAT(crawl.Find("sloe"), ElementsAre(site.Url("notes.txt")));
  EXPECT_THAT(crawl.Find("notes"), ElementsAre(site.Url("notes.txt")));
}

bool IsRussianLetter(std::string_view utf8) {
  const auto first = static_cast<uint8_t>(utf8[0]);
  const auto second = static_cast<uint8_t>(utf8[1]);
  return (first == 0xD0 && (second == 0x81 || second >= 0x90)) ||
         (first == 0xD1 && (second <= 0x8F || second == 0x91));
}

/// The first `count` words of Russian letters in a text, in UTF-8, each once.
std::vector<std::string> RussianWords(std::string_view text, size_t count) {
  std::vector<std::string> words;
  std::string word;
  for (size_t i = 0; i < text.size() && words.size() < count; ++i) {
    if (i + 1 < text.size() && IsRussianLetter(text.substr(i, 2))) {
      word += text.substr(i++, 2);
    } else if (!word.empty()) {
      if (std::ranges::find(words, word) == words.end()) words.push_back(word);
      word.clear();
    }
  }
  return words;
}

/// The words in a table drawn with box-drawing characters, with no-break spaces between the words of a cell.
std::string DrawTable(const std::vector<std::string>& words) {
  std::string table = "╔════════════╤═══════╗\n";
  for (size_t i = 0; i + 2 < words.size(); i += 3) {
    table += "║" + words[i] + "\u00A0" + words[i + 1] + "│" + words[i + 2] + "║░▒▓█▄▌▐▀■√°·∙\n";
    table += "╟────────────┼───────╢\n";
  }
  return table + "╚════════════╧═══════╝\n";
}

TEST(Digest, ACp866PageGivesEachOfItsWordsAlone) {
  const std::string fortunes = ReadFile("/usr/share/games/fortunes/ru/2001.03");
  const std::vector<std::string> words = RussianWords(fortunes, 60);
  ASSERT_EQ(words.size(), 60U);
  Site site("charset cp866;");
  const std::string table = FromUtf8(DrawTable(words), kCharsetCp866);
  site.Put("table.txt", table);
  site.Put("index.html", "<html><body><pre>" + table + "</pre>" + Link("table.txt") + "</body></html>");

  for (const int local : {kCharsetKoi8r, kCharsetWindows1251}) {
    SCOPED_TRACE(*KvsGetCharsetName(local));
    Crawl crawl("Robots no\nLocalCharset " + std::string(*KvsGetCharsetName(local)) + '\n' +
                site.ServerLine());
    crawl.Run();
    crawl.engine.worker.charset = local;  // The query's, which the search reads its words in.
    std::set<std::string> expected = {"link"};
    for (const std::string& word : words) {
      const std::string stored = KvsLowered(FromUtf8(word, local), local);
      expected.insert(stored);
      EXPECT_THAT(crawl.Find(stored), ElementsAre(site.Url(), site.Url("table.txt"))) << word;
    }
    const std::vector<std::string> stored = crawl.database.Lines("SELECT DISTINCT word FROM dict");
    EXPECT_EQ(std::set(stored.begin(), stored.end()), expected);
  }
}

}  // namespace
}  // namespace quorvant
