#include <gmock/gmock.h>

#include "engine/core/base/text.h"
#include "engine/core/net/host_cache.h"
#include "tests/index/step/sites.h"

namespace quorvant {
namespace {

using testing::HasSubstr;
using testing::Not;

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != text.npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(Hosts, AFailedLookUpIsTriedAgainAfterTheDelay) {
  Site site;
  site.Put("index.html", Html("found"));
  const std::string url = KvsFormat("http://localhost:%d/", site.server.port());
  Crawl crawl("Robots no\nNetErrorDelayTime 1h\nServer " + url);
  KvsCacheHost(crawl.engine.config, "localhost", std::nullopt);  // As a name server that failed once.

  crawl.Run();
  crawl.Revisit();
  EXPECT_EQ(crawl.Row(url, "status," + kHoursToWait), "503 1");
  EXPECT_EQ(Count(crawl.engine.Log(), "Unknown host 'localhost'"), 2U);
  EXPECT_EQ(site.server.AccessLog(), "");

  crawl.engine.config.hosts[KvsFindHost(crawl.engine.config, "localhost")].looked_up -= 3600;
  crawl.Revisit();
  EXPECT_EQ(crawl.Row(url), "200");
  EXPECT_THAT(site.server.AccessLog(), HasSubstr("GET / 200"));
}

// Each URL that meets the cached failure is put off, and none counts another error against the host.
TEST(Hosts, AFailedLookUpCountsOnceHoweverManyUrlsMeetIt) {
  Site site;
  std::string text =
      KvsFormat("Robots no\nNetErrorDelayTime 1h\nServer http://localhost:%d/\n", site.server.port());
  site.Put("index.html", Html("start"));
  std::vector<std::string> urls{KvsFormat("http://localhost:%d/", site.server.port())};
  for (int i = 1; i < 20; ++i) {
    const std::string name = KvsFormat("%d.html", i);
    site.Put(name, Html(name));
    urls.push_back(KvsFormat("http://localhost:%d/%s", site.server.port(), name.c_str()));
    text += "URL " + urls.back() + '\n';
  }
  Crawl crawl(text);
  KvsConfig& config = crawl.engine.config;
  KvsCacheHost(config, "localhost", std::nullopt);  // As a name server that failed once.
  KvsCountNetError(config, "localhost", site.server.port());

  crawl.Run();
  EXPECT_EQ(Count(crawl.engine.Log(), "Unknown host 'localhost'"), 20U);
  EXPECT_EQ(KvsGetNetErrors(config, "localhost", site.server.port()), 1);

  config.hosts[KvsFindHost(config, "localhost")].looked_up -= 3600;
  crawl.Revisit();
  EXPECT_THAT(crawl.engine.Log(), Not(HasSubstr("Too many network errors")));
  for (const std::string& url : urls) EXPECT_EQ(crawl.Row(url), "200") << url;
}

TEST(Hosts, ErrorsCountOnThePortThatIsContactedAndOnlyThere) {
  Site site;
  site.Put("index.html", Html(Link("a.html") + Link("b.html") + Link("c.html")));
  for (const char* name : {"a.html", "b.html", "c.html"}) site.Put(name, Html(name));
  const int dead = FreePort();
  const std::string gone[] = {"http://gone/", "http://gone/1", "http://gone/2", "http://gone/3"};
  std::string text =
      KvsFormat("Robots no\nMaxNetErrors 2\nServer %s http://127.0.0.1:%d/\n", gone[0].c_str(), dead);
  for (const std::string& url : gone) text += "URL " + url + '\n';
  Crawl crawl(text + site.ServerLine());
  crawl.Run();

  const std::string log = crawl.engine.Log();
  EXPECT_EQ(Count(log, KvsFormat("Can't connect to host 127.0.0.1:%d", dead)), 2U);
  EXPECT_EQ(Count(log, "Too many network errors for this server, skipped"), 2U);
  std::vector<std::string> statuses;
  for (const std::string& url : gone) statuses.push_back(crawl.Row(url));
  EXPECT_THAT(statuses, testing::UnorderedElementsAre("503", "503", "504", "504"));
  for (const char* name : {"", "a.html", "b.html", "c.html"}) EXPECT_EQ(crawl.Row(site.Url(name)), "200");
  EXPECT_EQ(KvsGetNetErrors(crawl.engine.config, "127.0.0.1", dead), 2);
  EXPECT_EQ(KvsGetNetErrors(crawl.engine.config, "127.0.0.1", site.server.port()), 0);
  EXPECT_THAT(log, Not(HasSubstr("Unknown host 'gone'")));
}

}  // namespace
}  // namespace quorvant
