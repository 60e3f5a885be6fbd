#include <gmock/gmock.h>

#include "tests/support/crawl.h"
#include "tests/support/news_server.h"

namespace quorvant {
namespace {

using testing::ElementsAre;

TEST(NewsSource, ArticlesAreReachedFromTheListOfGroupsAndFound) {
  const struct {
    std::string scheme, first, second;
  } cases[] = {{"news", "one@test", "two@test"}, {"nntp", "sea.mammals/10", "sea.birds/10"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scheme);
    NewsServer server;
    server.AddGroup("sea.mammals");
    server.AddGroup("sea.birds");
    server.Post("sea.mammals", "one@test", "Tusks", "The walrus has two.");
    Crawl crawl("Server " + server.Url(c.scheme) + "\n");
    crawl.Run();
    const std::string first = server.Url(c.scheme, c.first);
    EXPECT_THAT(crawl.Find("walrus"), ElementsAre(first));
    EXPECT_EQ(crawl.Row(first, "status, title"), "200 Tusks");

    server.Post("sea.birds", "two@test", "Beaks", "The puffin has one.");
    crawl.Revisit();
    EXPECT_THAT(crawl.Find("puffin"), ElementsAre(server.Url(c.scheme, c.second)));
    EXPECT_THAT(crawl.Find("walrus"), ElementsAre(first));
    EXPECT_EQ(crawl.Row(first), "304");
  }
}

}  // namespace
}  // namespace quorvant
