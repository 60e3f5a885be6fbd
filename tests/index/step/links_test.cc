#include <gmock/gmock.h>

#include "engine/core/base/text.h"
#include "engine/engine.h"
#include "engine/index/step/link_store.h"
#include "engine/store/sql/url_table.h"
#include "tests/index/step/sites.h"

namespace quorvant {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
using testing::UnorderedElementsAre;

TEST(Links, ReachTheServerAsTheyWereMeant) {
  Site site;
  const std::string other = KvsFormat("localhost:%d", site.server.port());
  site.Put("index.html", Html(Link("/p?a=1&#38;b=2") + Link("/x&#47;y") + Link("//" + other + "/cdn.js") +
                              Link("news:comp.lang.c")));
  for (const char* name : {"p", "x/y", "cdn.js"}) site.Put(name, "text");
  Crawl crawl("Robots no\nFollow world\n" + site.ServerLine());
  crawl.Run();

  EXPECT_THAT(crawl.Urls(), UnorderedElementsAre(site.Url(), site.Url("p?a=1&b=2"), site.Url("x/y"),
                                                 "http://" + other + "/cdn.js"));
  const std::string requests = site.server.AccessLog();
  for (const char* request : {"GET /p?a=1&b=2 200", "GET /x/y 200", "GET /cdn.js 200"}) {
    EXPECT_THAT(requests, HasSubstr(request));
  }
  EXPECT_THAT(requests, Not(HasSubstr(" 404 ")));
  EXPECT_THAT(requests, Not(HasSubstr(" 400 ")));
}

// The page's own URL holds "&amp;" as text; however the links to the decoded URL are written, it gets a row.
TEST(Links, AVisitedUrlIsRememberedAsItWasVisited) {
  Site site;
  site.Put("index.html", Html(Link("x.html?a=1&amp;amp;b=2")));
  site.Put("x.html", Html(Link("x.html?a=1&amp;b=2") + Link("x.html?a=1&#38;b=2") + Link("x.html?a=1&b=2")));
  Crawl crawl("Robots no\n" + site.ServerLine());
  crawl.Run();

  EXPECT_THAT(crawl.Urls(),
              UnorderedElementsAre(site.Url(), site.Url("x.html?a=1&amp;b=2"), site.Url("x.html?a=1&b=2")));
  EXPECT_EQ(crawl.Row(site.Url("x.html?a=1&b=2")), "200");
}

// A link with an empty host is fetched from the host of its page, and so is its robots.txt. One with a port
// or a login and no host name is no link.
TEST(Links, ALinkWithAnEmptyHostTakesTheRobotsFileOfItsPage) {
  Site site;
  const std::string hostless[] = {KvsFormat("http://:%d/x8.html", site.server.port()), "http://@/x10.html"};
  site.Put("index.html", Html(Link("///x1") + Link("http:///x2") + Link(hostless[0]) + Link(hostless[1])));
  site.Put("x1", "text");
  site.Put("x2", "text");
  site.Put("robots.txt", "User-agent: *\nDisallow: /private\n");
  Crawl crawl("Realm *\n");
  AddURL(crawl.engine.worker, site.Url(), 0, 0, "", "");
  crawl.Run();

  EXPECT_THAT(crawl.Urls(),
              UnorderedElementsAre(site.Url(), site.Url("x1"), site.Url("x2"), site.Url("robots.txt")));
  EXPECT_EQ(crawl.Row(site.Url("x1")), "200");
  EXPECT_THAT(site.server.AccessLog(), Not(HasSubstr(" 400 ")));
  for (const std::string& link : hostless)
    EXPECT_THAT(crawl.engine.Log(), HasSubstr("Error in URL: '" + link));
}

TEST(Links, AStartUrlWithAQueryKeepsTheCrawlOnItsSite) {
  Site site;
  const std::string other = KvsFormat("http://localhost:%d/", site.server.port());
  site.Put("index.html", Html(Link("a.html") + Link(other + "b.html")));
  site.Put("a.html", Html("a"));
  site.Put("b.html", Html("b"));
  const std::string start = site.Url().substr(0, site.Url().size() - 1) + "?page=1";
  Crawl crawl("Robots no\nServer " + start + '\n');
  crawl.Run();

  EXPECT_THAT(crawl.Urls(), ElementsAre(site.Url("?page=1"), site.Url("a.html")));
  EXPECT_EQ(crawl.Row(site.Url("?page=1")), "200");
  EXPECT_THAT(site.server.AccessLog(), Not(HasSubstr("/b.html")));
}

// This server undoes the whole transaction when a lock wait times out: the page's new words, its row and the
// links stored before the one that waited. A later storing writes every link.
TEST(Links, AreAllStoredAfterTheServerUndidTheirTransaction) {
  constexpr int kLinks = 5000;
  MariaDbServer server(false, {"--innodb-rollback-on-timeout=ON", "--innodb-lock-wait-timeout=1"});
  TestDatabase database(server);
  Site site;
  site.Put("index.html", Html("hub"));
  TestEngine engine(database.DbAddr() + "Robots no\n" + site.ServerLine(), kFlagQueueStartUrls);
  KvsWorker& worker = engine.worker;
  ASSERT_EQ(KvsProcessNextTarget(worker, kFlagInit | kFlagQueueStartUrls), kDone);
  ASSERT_EQ(KvsProcessNextTarget(worker, 0), kDone);
  const std::string indexed = database.Value("SELECT crc32 FROM url");

  std::string links;
  for (int i = 1; i <= kLinks; ++i) links += Link(KvsFormat("p%d.html", i));
  site.Put("index.html", Html("spoke " + links));
  database.Query("UPDATE url SET next_index_time=0");
  engine.config.have_targets = true;
  // Once the page is read, another session holds the key of a link in the middle of its list.
  const std::string held = site.Url(KvsFormat("p%d.html", kLinks / 2));
  KvsSetProgressCallback(engine.config, [&](int, std::string_view stage, std::string_view) {
    if (stage == "Updating") database.Query("BEGIN; INSERT INTO url (url) VALUES ('" + held + "')");
  });
  EXPECT_EQ(KvsProcessNextTarget(worker, 0), kFailed);
  EXPECT_THAT(KvsDbMessage(worker.db), testing::StartsWith("#1205: "));
  database.Query("ROLLBACK");
  EXPECT_THAT(database.Lines("SELECT crc32 FROM url"), ElementsAre(indexed));
  EXPECT_THAT(database.Lines("SELECT word FROM dict"), ElementsAre("hub"));

  EXPECT_EQ(KvsSavePendingLinks(worker), kDone);
  EXPECT_EQ(database.Value("SELECT count(*) FROM url"), std::to_string(kLinks + 1));
}

}  // namespace
}  // namespace quorvant
