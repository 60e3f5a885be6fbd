/*
 * Builds server tables from configuration texts and looks URLs up in them. Loading for an indexer
 * cuts the URL of an entry back to the scope it may follow, while the start link itself is queued
 * uncut. A lookup gives the first entry in table order that takes the URL, and the rewritten
 * address if an alias applies. The other tests cover the proxy port, the entry that has no URL,
 * and the ordering that moves longer prefixes to the front.
 */
#include "engine/core/url/server_table.h"

#include <gmock/gmock.h>

#include "tests/support/engine_fixture.h"

namespace quorvant {
namespace {

using testing::ElementsAre;

// The index of the entry that takes `url`, then its alias if there is one; or "none".
std::string Lookup(const KvsConfig& config, std::string url) {
  // `url` is a copy, so the caller's text survives whatever the lookup does to it. Without an
  // alias this string stays empty and the result is the number alone.
  std::string alias;
  const KvsServer* server = KvsLookupServer(config, url, &alias);
  // The number stays with its entry when the table is reordered.
  return (server == nullptr ? "none" : std::to_string(server->rec_id)) + (alias.empty() ? "" : ' ' + alias);
}

TEST(ServerTable, AnIndexerNarrowsAStartUrlToItsScope) {
  const struct {
    std::string arguments, for_search, for_indexer;
  } cases[] = {
      {"http://h", "http://h/", "http://h/"},
      {"http://h?page=1/x", "http://h/?page=1/x", "http://h/"},
      {"site http://u@h:81#top", "http://u@h:81/", "http://u@h:81/"},
      {"page http://h?q", "http://h/?q", "http://h/?q"},
      {"http://h/a/../b/", "http://h/b/", "http://h/b/"},
      {"http://h/d/p.html?q=/x", "http://h/d/p.html?q=/x", "http://h/d/"},
      {"site http://u@h:81/d/p.html", "http://u@h:81/d/p.html", "http://u@h:81/"},
      {"site file:/d/e/", "file:/d/e/", "file:/"},
      {"page http://h/d/p.html", "http://h/d/p.html", "http://h/d/p.html"},
      {"world http://h/d/p.html", "http://h/d/p.html", "http://h/d/p.html"},
      {"page news://h/group", "news://h/", "news://h/"},
      {"string http://h/d/*.html", "http://h/d/*.html", "http://h/d/*.html"},
      // A prefix is spelt as the links that it takes, with no escape of a plain character.
      {"path http://%68/%70ub/%2e%2e/%2Fp.html", "http://h/pub/%2e%2e/%2Fp.html", "http://h/pub/%2e%2e/"},
      {"regex ^http://h/%70", "^http://h/%70", "^http://h/%70"},
      {"string http://h/%7Ejoe/*", "http://h/~joe/*", "http://h/~joe/*"},
      // One that is a prefix may end in the start of a longer name; a page's own URL is a whole URL.
      {"world http://h/d/%2E", "http://h/d/.", "http://h/d/."},
      {"page http://h/d/%2E", "http://h/d/%2E", "http://h/d/%2E"},
  };
  // The same line is loaded without flags, as for a search, and with the flag of an indexer.
  for (const auto& test : cases) {
    EXPECT_EQ(TestEngine("Server " + test.arguments).config.servers.at(0).url, test.for_search);
    EXPECT_EQ(TestEngine("Server " + test.arguments, kFlagQueueStartUrls).config.servers.at(0).url,
              test.for_indexer);
  }
}

TEST(ServerTable, QueuesStartUrlsAsWrittenBehindTheRobotsFileOfWebSites) {
  // The bare Tag and "Robots no" act on the Server lines below them, so d and e have neither a tag
  // nor a robots.txt. The Realm and the regex and string servers are patterns and queue nothing.
  const std::string text =
      "Tag t\nCategory 01\nServer http://a:81/d/p.html\nServer HTTPS://b/\nServer ftp://f/\n"
      "Realm http://c/*\nTag\nRobots no\nServer http://d?q\nServer http://e\nServer regex ^http://r/\n"
      "Server string http://s/*\n"
      "URL http://a:81/d/x/../q.html\nURL http://elsewhere/\nURL http://c/x.html";
  const TestEngine engine(text, kFlagQueueStartUrls);
  std::vector<std::string> links;
  for (const KvsHref& href : engine.config.hrefs) links.push_back(href.url + ' ' + href.tag + href.category);
  EXPECT_THAT(
      links, ElementsAre("http://a:81/robots.txt t01", "http://a:81/d/p.html t01", "HTTPS://b/robots.txt t01",
                         "HTTPS://b/ t01", "ftp://f/ t01", "http://d/?q 01", "http://e/ 01",
                         "http://a:81/d/q.html t01", "http://c/robots.txt t01", "http://c/x.html t01"));
  // Queueing hangs on its own flag; another flag lists nothing.
  EXPECT_TRUE(TestEngine(text, kFlagForce).config.hrefs.empty());
}

TEST(ServerTable, SplitsThePortOffTheProxy) {
  // A Server line takes the Proxy line above it, so the first entry has none. A port that is
  // missing, 0 or negative becomes 3128.
  const TestEngine engine(
      "Server\nProxy p\nServer\nProxy p:0\nServer\nProxy p:8080\nServer\nProxy p:-1\nServer");
  std::vector<std::string> proxies;
  for (const KvsServer& server : engine.config.servers) {
    proxies.push_back(server.Proxy + ' ' + std::to_string(server.proxy_port));
  }
  EXPECT_THAT(proxies, ElementsAre(" 0", "p 3128", "p 3128", "p 8080", "p 3128"));
}

TEST(ServerTable, TheFirstEntryThatTakesAUrlGivesItsAlias) {
  const TestEngine engine(
      "Server http://deep/dir/ file:/deep/\n"
      "Server http://www/ http://mirror/\n"
      "Server page http://one/Page\n"
      "Server page case http://two/Page\n"
      "Realm http://*.wild/* http://unused/\n"
      "Realm case http://Case/?\n"
      "Realm regex ^http://re/(a)?(.*) x:$2,$1,$0,$z,$9$\n"
      "Server nomatch http:// file:/unused/\n");
  const std::string longest(112, 'x');
  const std::pair<std::string, std::string> cases[] = {
      {"http://deep/dir/a", "0 file:/deep/a"},
      {"http://deep/dir/../a", "none"},
      {"http://deep/robots.txt", "0"},
      {"http://deep/robots.txt/robots.txt", "none"},
      {"http://www/robots.txt", "1 http://mirror/robots.txt"},
      {"http://www/../../deep/dir/", "1 http://mirror/deep/dir/"},
      {"http://www/" + longest, "1 http://mirror/" + longest},
      {"http://www/" + longest + 'x', "1"},
      {"http://WWW/", "none"},
      {"http://one/page", "2"},
      {"http://one/Page2", "none"},
      {"http://two/Page", "3"},
      {"http://two/page", "none"},
      {"http://a.WILD/x", "4"},
      {"http://Case/x", "5"},
      {"http://case/x", "none"},
      {"http://RE/b", "6 x:b,,http://RE/b,http://RE/b,"},
      {"http://re/" + longest, "6"},
      {"ftp://any/thing", "7"},
  };
  for (const auto& [url, result] : cases) EXPECT_EQ(Lookup(engine.config, url), result) << url;
}

TEST(ServerTable, ARegexAliasLongerThanAUrlMayBeIsNotApplied) {
  const TestEngine engine("Realm regex ^http://r/(.*) http://mirror/$1");
  // The limit of 14 + 112 = 126 holds for the alias after $1 has been filled in.
  const std::string fits(112, 'x');
  EXPECT_EQ(Lookup(engine.config, "http://r/" + fits), "0 http://mirror/" + fits);
  EXPECT_EQ(Lookup(engine.config, "http://r/" + fits + 'x'), "0");
}

TEST(ServerTable, AnEmptyTableTakesNoUrlAndLeavesItAlone) {
  const TestEngine engine;
  std::string url = "http://h/a/../b";
  EXPECT_EQ(KvsLookupServer(engine.config, url), nullptr);
  // The parent step is still there, so nothing was cleaned in place.
  EXPECT_EQ(url, "http://h/a/../b");
}

TEST(ServerTable, AnEntryThatDoesNotTakeTheUrlGivesNoAlias) {
  // The URL fits the first two patterns, so nomatch makes both entries pass it on. Their aliases
  // must not reach the result, and the Realm that takes the URL has none.
  const TestEngine engine("Server nomatch http://h/ file:/a/\nRealm regex nomatch ^http file:/b/\nRealm *");
  EXPECT_EQ(Lookup(engine.config, "http://h/x"), "2");
}

TEST(ServerTable, TheEntryWithoutAUrlTakesEveryUrlUnlessItFollowsNothing) {
  // The last text has an entry with a URL: "world" on a Server line ends with that line, so no
  // entry for other sites is added. A foreign robots.txt is tried too, as lookups treat that name
  // specially.
  for (const char* url : {"http://foreign/x", "http://foreign/robots.txt"}) {
    EXPECT_EQ(Lookup(TestEngine("Follow world").config, url), "0");
    EXPECT_EQ(Lookup(TestEngine("DeleteNoServer no").config, url), "0");
    EXPECT_EQ(Lookup(TestEngine("DeleteNoServer no\nFollow no").config, url), "none");
    EXPECT_EQ(Lookup(TestEngine("Server world http://h/").config, url), "none");
  }
}

TEST(ServerTable, OrderingPutsLongerAndLaterEntriesFirst) {
  TestEngine engine("Server http://h/\nServer http://h/a/\nServer http://h/a/");
  KvsOrderServerTable(engine.config);
  EXPECT_EQ(Lookup(engine.config, "http://h/a/x"), "2");
  KvsClearServerTable(engine.config);
  EXPECT_EQ(Lookup(engine.config, "http://h/a/x"), "none");
}

}  // namespace
}  // namespace quorvant
