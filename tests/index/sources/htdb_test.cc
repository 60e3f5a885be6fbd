// Rows of a table, crawled as htdb: documents.
#include <gmock/gmock.h>

#include "tests/support/crawl.h"

namespace quorvant {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

TEST(HtdbSource, RowsAreFoundAndFollowTheirTable) {
  Crawl crawl(
      "DeleteBad yes\n"
      "HTDBList SELECT concat('htdb:/$1/',name) FROM pages WHERE section='$1'\n"
      "HTDBDoc SELECT concat_ws(char(10),'HTTP/1.0 200 OK','Content-Type: text/html','',page) FROM pages "
      "WHERE section='$1' AND name='$2'\n"
      "Server htdb:/news/\n");
  crawl.database.Query(
      "CREATE TABLE pages (section TEXT, name TEXT, page TEXT);"
      "INSERT INTO pages VALUES ('news','a','<body>aardvark sighted</body>'),"
      "('news','it''s','<body>badger sighted</body>'),('drafts','b','<body>capybara sighted</body>')");
  crawl.Run();
  EXPECT_THAT(crawl.Find("sighted"), ElementsAre("htdb:/news/a", "htdb:/news/it's"));

  crawl.database.Query("DELETE FROM pages WHERE name='a'; UPDATE pages SET page='<body>dormouse</body>'");
  crawl.Revisit();
  EXPECT_THAT(crawl.Find("sighted"), IsEmpty());
  EXPECT_THAT(crawl.Find("dormouse"), ElementsAre("htdb:/news/it's"));
  EXPECT_EQ(crawl.Row("htdb:/news/a"), "no row");
}

}  // namespace
}  // namespace quorvant
