/*
 * Checks how the parts of a URL path are put into an SQL template, and how the rows that come back
 * become an HTTP answer. The template test calls the expander alone, while the Htdb fixture runs
 * its statements on a table of four rows. An empty filename asks for a page of links, and another
 * name for one document.
 */
#include "engine/index/fetch/htdb.h"

#include <gmock/gmock.h>

#include "engine/core/db/db.h"
#include "tests/support/sql_fixture.h"

namespace quorvant {
namespace {

TEST(HtdbTemplate, TakesQuotedComponentsOfThePath) {
  // The path gives news as $1 and it's, escaped, as $2. A number with no component, even one too
  // large for an integer, gives nothing, and a backslash makes the next character literal.
  const std::pair<const char*, const char*> cases[] = {
      {"$1,$2x", "news,it\\'sx"}, {"[$0$][$3][$99999999999999999999]", "[][][]"},
      {"\\$1\\\\$1", "$1\\news"}, {"$-1", "-1"},
      {"end\\", "end"},           {"end$", "end"}};
  for (const auto& [pattern, statement] : cases) {
    EXPECT_EQ(KvsExpandHtdbTemplate(kDbMysql, pattern, "/news/it's"), statement);
  }
  EXPECT_EQ(KvsExpandHtdbTemplate(kDbOracle, "$,$1", "o'k/$1"), "o''k,$1");
}

class Htdb : public SqlTest {
 protected:
  Htdb() {
    worker.doc_buffer.resize(1000);
    Rows("CREATE TABLE pages (section TEXT, name TEXT, page TEXT)");
    Rows(
        "INSERT INTO pages VALUES "
        "('news','a','first'),('news','it''s','second'),('old','b','1'),('old','b','2')");
  }

  std::string Fetch(std::string_view path, std::string_view filename) {
    const int length =
        KvsFetchHtdb(worker, path, filename, "SELECT name FROM pages WHERE section='$1'", document);
    return {worker.doc_buffer.data(), static_cast<size_t>(length)};
  }

  std::string document = "SELECT page FROM pages WHERE section='$1' AND name='$2'";
};

TEST_F(Htdb, ADirectoryLinksToAsManyRowsAsFit) {
  const std::string opening =
      "HTTP/1.0 200 OK\r\nContent-type: text/html\r\n\r\n<HTML><BODY>\n<a href=\"a\"></a><br>\n";
  const std::string whole = opening + "<a href=\"it's\"></a><br>\n</BODY></HTML>\n";
  worker.doc_buffer.resize(whole.size() + 1);
  EXPECT_EQ(Fetch("/news/", ""), whole);
  // With one byte less the second link no longer fits beside the closing tags and the NUL, so it
  // is left out whole.
  worker.doc_buffer.pop_back();
  EXPECT_EQ(Fetch("/news/", ""), opening + "</BODY></HTML>\n");
}

TEST_F(Htdb, ADocumentIsExactlyOneRow) {
  const std::string not_found = "HTTP/1.0 404 Not Found\r\n\r\n";
  EXPECT_EQ(Fetch("/news/", "it's"), "second");
  EXPECT_EQ(Fetch("/news/", "missing"), not_found);
  // Two rows match here, which counts as not found just like none.
  EXPECT_EQ(Fetch("/old/", "b"), not_found);
  EXPECT_EQ(Fetch("/news/", "\\' OR page='first' -- "), not_found);
  worker.doc_buffer.resize(4);
  EXPECT_EQ(Fetch("/news/", "a"), "fir");
}

TEST_F(Htdb, ALongStatementIsSentWhole) {
  // A statement cut inside the gap would lose its AND, match both news rows and give 404.
  document.insert(document.find(" AND"), 6000, ' ');
  EXPECT_EQ(Fetch("/news/", "a"), "first");
}

TEST_F(Htdb, AMissingTemplateIsADatabaseError) {
  document.clear();
  EXPECT_EQ(Fetch("/news/", "a"), "");
  EXPECT_TRUE(KvsDbFailed(worker.db));
}

}  // namespace
}  // namespace quorvant
