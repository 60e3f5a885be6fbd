/*
 * Crawls small sites end to end, served by real local nginx, FTP and tinyproxy processes, and
 * checks what reaches the database, the log and the servers. A typical test puts files on a Site,
 * builds a Crawl from configuration lines that name that site, and calls Run, which takes steps
 * until nothing is due and returns their number. Many then change the files, a setting or the
 * tables and call Revisit, which makes stored rows due again. Results are read back by searching
 * for words, by reading columns of a URL's row, and from access logs and counts of network errors.
 * Distinct fruit and animal names serve as words, so that a hit tells which page, and which
 * version of it, was indexed.
 */
#include <gmock/gmock.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>

#include "engine/core/base/log_records.h"
#include "engine/core/base/text.h"
#include "engine/core/net/host_cache.h"
#include "engine/engine.h"
#include "tests/index/step/sites.h"
#include "tests/support/ftp_server.h"
#include "tests/support/work_directory.h"

namespace quorvant {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::Pair;

// The parameter is the value of DBMode, which the test puts at the head of its configuration.
class CrawlInMode : public testing::TestWithParam<const char*> {};

TEST_P(CrawlInMode, FindsASiteAndKeepsUpWithItsChanges) {
  // The rewrite applies only while the requested file is missing, so moving.html answers 200 on
  // the first crawl and turns into a permanent redirect as soon as the file is renamed below.
  Site site("if (!-e $request_filename) { rewrite ^/moving.html$ /moved.html permanent; }");
  // The tab in the title and the line break in notes.txt must both come back as single spaces from
  // the stored row. The link to port 1 lies outside the site's Server line.
  site.Put("index.html", "<title>Home\tpage</title><body>orchard " + Link("changing.html") +
                             Link("moving.html") + Link("going.html") + Link("copying.html") +
                             Link("notes.txt") + Link("http://127.0.0.1:1/elsewhere.html"));
  site.Put("changing.html", Html("apple"));
  site.Put("moving.html", Html("pear"));
  site.Put("going.html", Html("plum"));
  site.Put("copying.html", Html("quince"));
  site.Put("notes.txt", "it's a\nmedlar orchard");
  Crawl crawl(KvsFormat("DBMode %s\nDeleteBad yes\nTag fruit\n", GetParam()) + site.ServerLine());

  EXPECT_EQ(crawl.Run(), 7);
  EXPECT_THAT(crawl.Find("orchard"), ElementsAre(site.Url(), site.Url("notes.txt")));
  // 168 hours are seven days, the wait given to a page that was fetched successfully. That is why
  // the second Run below finds nothing due and returns 0.
  EXPECT_EQ(crawl.Row(site.Url(), "status,hops,title,content_type,tag," + kHoursToWait),
            "200 0 Home page text/html fruit 168");
  // The size counts the bytes as served: 6 for "it's a", 1 for the line break and 14 for "medlar
  // orchard" make 21, although the stored text shows a space in place of the break.
  EXPECT_EQ(crawl.Row(site.Url("notes.txt"), "hops,docsize,txt"), "1 21 it's a medlar orchard");
  EXPECT_EQ(crawl.Run(), 0);

  site.Put("changing.html", Html("apricot"));
  std::filesystem::rename(site.root / "moving.html", site.root / "moved.html");
  std::filesystem::remove(site.root / "going.html");
  // This page now has the same body as changing.html, so one of the two becomes a copy of the
  // other. The search for "apricot" therefore expects one hit and leaves open which of the two it
  // is.
  site.Put("copying.html", Html("apricot"));
  crawl.Revisit(kFlagOrderByHops);

  EXPECT_EQ(crawl.Row(site.Url()), "304");
  EXPECT_THAT(crawl.Find("orchard"), ElementsAre(site.Url(), site.Url("notes.txt")));
  EXPECT_THAT(crawl.Find("apricot"), testing::SizeIs(1));
  for (const char* gone : {"apple", "plum", "quince"}) EXPECT_THAT(crawl.Find(gone), IsEmpty()) << gone;
  // DeleteBad removes the row of the missing page, while the redirected page keeps its row with
  // the status 301.
  EXPECT_EQ(crawl.Row(site.Url("going.html")), "no row");
  EXPECT_EQ(crawl.Row(site.Url("moving.html")), "301");
  // The home page has 0 hops, moving.html has 1 by its link, and the redirect adds one more for
  // its target, which makes 2.
  EXPECT_EQ(crawl.Row(site.Url("moved.html"), "status,hops"), "200 2");
  // Contains, unlike ElementsAre, leaves open whether other addresses are found for "pear" as
  // well.
  EXPECT_THAT(crawl.Find("pear"), testing::Contains(site.Url("moved.html")));
}

INSTANTIATE_TEST_SUITE_P(Sql, CrawlInMode, testing::Values("single", "crc-multi"));

TEST(Crawl, ACopyGetsItsWordsWhenItsOriginalChangesOrGoes) {
  // The original loses the word in two ways, by new text in the first round and by removal of its
  // file in the second. In both, the copy has to take the word over.
  for (const bool goes : {false, true}) {
    Site site;
    site.Put("index.html", Html(Link("a.html") + Link("b.html")));
    site.Put("a.html", Html("walnut"));
    site.Put("b.html", Html("walnut"));
    Crawl crawl("DeleteBad yes\nCrossWords yes\n" + site.ServerLine());
    crawl.Run();
    // A visit with nothing changed must leave the original and its copy in their roles before the
    // real change comes.
    crawl.Revisit();
    EXPECT_THAT(crawl.Find("walnut"), ElementsAre(site.Url("a.html")));
    // A copy is stored with the size 0 but a checksum that is not 0, and its words stay with the
    // original. The last column is a comparison, so it reads 1 for true.
    EXPECT_EQ(crawl.Row(site.Url("b.html"), "status,docsize,crc32<>0"), "200 0 1");
    // With CrossWords the text of a link also counts as words of its target. Both pages are
    // linked, yet only the original is found by them, since the copy holds no words at all.
    EXPECT_THAT(crawl.Find("link"), ElementsAre(site.Url(), site.Url("a.html")));

    site.Put("a.html", Html("hazel"));
    if (goes) std::filesystem::remove(site.root / "a.html");
    crawl.Revisit();
    // One revisit must be enough: the copy gets its words in the same pass that finds its original
    // changed or gone.
    EXPECT_THAT(crawl.Find("walnut"), ElementsAre(site.Url("b.html"))) << goes;
  }
}

TEST(Crawl, ADocumentIsTheOriginalOfACopyOnlyIfItWasReadAsTheCopyIs) {
  // nginx gives a file without an extension a type that yields no words, and plain text yields no links.
  for (const char* original : {"p1", "p1.txt"}) {
    SCOPED_TRACE(original);
    Site site;
    // Both addresses serve exactly these bytes, so a comparison of content alone would make
    // p2.html a copy. The body holds the only link to c.html, which is thus reached only if some
    // page with this body was read as HTML.
    const std::string body = Html("hickory " + Link("c.html"));
    site.Put("index.html", Html(Link(original) + Link("p2.html")));
    site.Put(original, body);
    site.Put("p2.html", body);
    site.Put("c.html", Html("pecan"));
    Crawl crawl(site.ServerLine());
    crawl.Run();
    EXPECT_THAT(crawl.Find("hickory"), testing::Contains(site.Url("p2.html")));
    // The full size instead of 0 shows that p2.html was stored as a document in its own right.
    EXPECT_EQ(crawl.Row(site.Url("p2.html"), "docsize"), std::to_string(body.size()));
    EXPECT_THAT(crawl.Find("pecan"), ElementsAre(site.Url("c.html")));
  }
}

TEST(Crawl, ADocumentIsTheOriginalOfACopyOnlyIfItsWordsWereStored) {
  Site site;
  site.Put("index.html", Html(Link("p1.html") + Link("p2.html") + Link("p1.txt") + Link("p2.txt")));
  for (const char* name : {"p1.html", "p2.html"}) site.Put(name, Html("hickory"));
  for (const char* name : {"p1.txt", "p2.txt"}) site.Put(name, "pecan");
  // A setting holds for the entries that follow it. "Index no", an entry for the one page, then
  // "Index yes" thus restricts p1 alone, and the line of the whole site that comes next is
  // unaffected.
  const struct {
    std::string settings;  // Ahead of the entry of the whole site.
    std::string type;
    bool copied;
  } cases[] = {
      {"Index no\nServer page " + site.Url("p1.html") + "\nIndex yes\n", "html", false},
      {"HrefOnly */p1.html\n", "html", false},
      {"IndexMP3TagOnly yes\nServer page " + site.Url("p1.txt") + "\nIndexMP3TagOnly no\n", "txt", false},
      {"BodyWeight 0\nServer page " + site.Url("p1.txt") + "\nBodyWeight 2\n", "txt", false},
      {"HrefOnly */p1.txt\n", "txt", true},  // It keeps only the links of HTML.
  };
  for (const auto& [settings, type, copied] : cases) {
    SCOPED_TRACE(settings);
    const std::string original = site.Url("p1." + type);
    const std::string copy = site.Url("p2." + type);
    Crawl crawl(settings + site.ServerLine());
    // The second visit checks that the roles found on the first one are kept when the pages are
    // seen again.
    for (int visit = 0; visit < 2; ++visit) {
      visit == 0 ? crawl.Run() : crawl.Revisit();
      // If p2 counts as a copy, p1 alone is found and p2 has the size 0. Otherwise p2 alone is
      // found with its own size, because the settings kept the words of p1 out of the index.
      EXPECT_THAT(crawl.Find(type == "html" ? "hickory" : "pecan"), ElementsAre(copied ? original : copy));
      EXPECT_EQ(crawl.Row(copy, "docsize"),
                copied ? "0" : std::to_string(site.root.Read("p2." + type).size()));
    }
  }
}

TEST(Crawl, OnlyForceStoresAnUnchangedDocumentAgain) {
  Site site;
  site.Put("index.html", Html("fig"));
  Crawl crawl("Robots no\n" + site.ServerLine());
  crawl.Run();
  // With dict emptied behind the crawler's back, a word can be found again only if a later visit
  // stores it anew.
  crawl.database.Query("DELETE FROM dict");

  // Writing the same text again makes the server answer 200 instead of 304. The body arrives, but
  // it is the one already known, so its words are not written and the search stays empty.
  site.Put("index.html", Html("fig"));
  crawl.Revisit();
  EXPECT_EQ(crawl.Row(site.Url()), "200");
  EXPECT_THAT(crawl.Find("fig"), IsEmpty());

  crawl.Revisit(kFlagForce);
  crawl.Revisit();
  // This must hold before the last part means anything: a plain visit gets 304 and no body. The
  // forced visit after it then has to fetch and store the page in spite of that.
  ASSERT_EQ(crawl.Row(site.Url()), "304");
  crawl.database.Query("DELETE FROM dict");
  crawl.Revisit(kFlagForce);
  EXPECT_THAT(crawl.Find("fig"), ElementsAre(site.Url()));
}

TEST(Crawl, ChecksDeleteOrPutOffAUrlWithoutARequest) {
  CannedSite site;
  Crawl crawl("Robots no\nMaxHops 2\nDisallow *.zip\n" + site.ServerLine());
  crawl.Run();
  // Takes the requests of the first run out of the list, so that the final check sees those of the
  // cases alone.
  site.Requests();
  // The hops sit on both sides of MaxHops 2: a URL with 3 is dropped unasked, while one with
  // exactly 2 is still requested and gets the server's 404.
  const struct {
    std::string url;
    int hops;
    const char* row;
    const char* message;
  } cases[] = {
      {"mailto:me@here", 0, "no row", "Invalid URL: mailto:me@here ... deleting"},
      {"http://127.0.0.1:1/", 0, "no row", "No 'Server' command for url... deleted."},
      {site.Url("far"), 3, "no row", "Too many hops (3)... deleted."},
      {site.Url("a.zip"), 0, "no row", "Disallow"},
      {site.Url("near"), 2, "404", "Deleting URL"},
  };
  for (const auto& [url, hops, row, message] : cases) {
    AddURL(crawl.engine.worker, url, 0, hops, "", "");
    // A URL that is dropped without a request still counts as one step.
    EXPECT_EQ(crawl.Run(), 1);
    EXPECT_EQ(crawl.Row(url), row) << url;
    EXPECT_THAT(crawl.engine.Log(), HasSubstr(message));
  }
  EXPECT_THAT(site.Requests(), ElementsAre(HasSubstr("GET /near ")));
}

TEST(Crawl, CheckOnlyAsksForTheHeaderAndStoresTheWordsOfTheUrl) {
  Site site;
  // The escaped blank in the directory and the plus sign in the file name must both separate
  // words, since the search below asks for "files" and "currant".
  site.Put("index.html", Html(Link("big%20files/red+currant.txt")));
  site.Put("big files/red+currant.txt", "gooseberry");
  Crawl crawl("CheckOnly *.txt\nRobots no\nUrlFileWeight 1\nUrlPathWeight 1\n" + site.ServerLine());
  crawl.Run();
  const std::string url = site.Url("big%20files/red+currant.txt");
  EXPECT_THAT(site.server.AccessLog(), HasSubstr("HEAD /big%20files/"));
  // The size 10 is the length of "gooseberry" and can come only from the header of the answer to
  // HEAD. The checksum stays 0 because no body was read.
  EXPECT_EQ(crawl.Row(url, "status,crc32,docsize"), "200 0 10");
  EXPECT_THAT(crawl.Find("files currant"), ElementsAre(url));
  // Weights are given for the path and the file name but not for the host, so the parts of the
  // address are no words here.
  EXPECT_THAT(crawl.Find("127"), IsEmpty());
}

TEST(Crawl, UrlWeightTakesTheWholeUrlInPlaceOfItsParts) {
  Site site;
  site.Put("red currant.txt", "gooseberry");
  Crawl crawl("Robots no\nUrlWeight 64\nUrlFileWeight 1\nServer " + site.Url("red%20currant.txt"));
  crawl.Run();
  // The mask 65535 keeps the low 16 bits of intag, where the weight is looked for. "red" and
  // "currant" must carry 64 like the scheme and the host, although the file name has the weight 1
  // of its own.
  EXPECT_THAT(crawl.database.Lines("SELECT word FROM dict WHERE intag&65535=64"),
              testing::IsSupersetOf({"http", "127", "red", "currant"}));
}

/// tinyproxy, which admits user:secret alone. `settings` are more lines of its configuration.
class Tinyproxy {
 public:
  // The port is chosen first, since members are initialised in the order of their declaration, and
  // it then goes into the configuration file that the process is started with.
  explicit Tinyproxy(const TempDir& files, const std::string& settings = "")
      : process_(
            {"tinyproxy", "-d", "-c",
             files.Write("proxy.conf",
                         KvsFormat("Listen 127.0.0.1\nPort %d\nTimeout 30\nBasicAuth user secret\n", port_) +
                             settings)}) {
    // Without this wait a crawl could start before the proxy listens, and would meet a failed
    // connection instead of the proxy's answer.
    WaitForPort(process_, port_);
  }

  int port() const { return port_; }
  std::string ProxyLine() const { return KvsFormat("Proxy 127.0.0.1:%d\n", port_); }

 private:
  // Must stay declared ahead of process_, whose initialiser reads it.
  int port_ = FreePort();
  Process process_;
};

TEST(Crawl, GoesThroughAProxyThatWantsCredentials) {
  Site site;
  site.Put("index.html", Html("mulberry"));
  const Tinyproxy proxy(site.root);
  const std::string through_proxy = proxy.ProxyLine() + site.ServerLine();

  Crawl refused(through_proxy);
  refused.Run();
  EXPECT_EQ(refused.Row(site.Url()), "407");

  Crawl admitted("ProxyAuthBasic user:secret\n" + through_proxy);
  admitted.Run();
  EXPECT_THAT(admitted.Find("mulberry"), ElementsAre(site.Url()));
  // Credentials must not reach the log, not even in the Base64 form in which they are sent.
  EXPECT_THAT(admitted.engine.Log(), Not(HasSubstr(KvsEncodeBase64("user:secret"))));
}

TEST(Crawl, AProxysOwnRefusalOrFailureIsToBlameAndTheSiteStays) {
  // tinyproxy passes a server's answer on with a Via line, and gives its own without one.
  const TempDir proxy_files;
  const Tinyproxy proxy(proxy_files);
  // Only a 407 and an error of class 5 say that the proxy serves nobody, and count towards MaxNetErrors.
  const struct {
    const char* login;  // In place of user:secret on the revisit.
    bool site_stops;
    const char* row;
    int proxy_errors;
  } cases[] = {
      {"", false, "407 24", 3}, {"user:wrong", false, "401 24", 0}, {"user:secret", true, "500 24", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    // The site's own 401 for /locked/ is the counterpart of the proxy's 401 in the second case.
    // DeleteBad removes a page that the site itself refuses, so locked/b.html is absent from the
    // list below, whereas a refusal by the proxy must remove nothing.
    Site site(R"(location /locked/ { auth_basic "vault"; auth_basic_user_file none; })");
    site.Put("robots.txt", "User-agent: *\nDisallow: /private/");
    site.Put("index.html", Html("mulberry " + Link("a.html") + Link("locked/b.html")));
    site.Put("a.html", Html("elderberry"));
    site.Put("locked/b.html", Html("cloudberry"));
    Crawl crawl("DeleteBad yes\nProxyAuthBasic user:secret\n" + proxy.ProxyLine() + site.ServerLine());
    crawl.Run();
    const std::vector<std::string> urls = crawl.Urls();
    ASSERT_THAT(urls, ElementsAre(site.Url(), site.Url("a.html"), site.Url("robots.txt")));
    const std::vector<std::string> words = crawl.database.Lines("SELECT count(*) FROM dict");

    // Changing the loaded entries, rather than building a new Crawl, keeps the rows of the first
    // run for the revisit. The field holds the login already encoded.
    for (KvsServer& server : crawl.engine.config.servers) server.ProxyAuthBasic = KvsEncodeBase64(c.login);
    // With the site stopped, the proxy accepts the login but cannot reach the server, and answers
    // with a 500 of its own.
    if (c.site_stops) site.server.Stop();
    crawl.Revisit();
    EXPECT_EQ(crawl.Urls(), urls);
    // All three rows take the proxy's status and wait 24 hours. Where such an answer counts as a
    // network error, the three requests give the 3 expected of the proxy below.
    for (const std::string& url : urls) EXPECT_EQ(crawl.Row(url, "status," + kHoursToWait), c.row) << url;
    EXPECT_EQ(crawl.database.Lines("SELECT count(*) FROM dict"), words);
    EXPECT_THAT(crawl.Find("elderberry"), ElementsAre(site.Url("a.html")));
    // The robots.txt request was refused too, and that must not be read as a site without rules:
    // the stored ones stay in force.
    EXPECT_THAT(crawl.database.Lines("SELECT path FROM robots"), ElementsAre("/private/"));
    EXPECT_EQ(KvsGetNetErrors(crawl.engine.config, kLoopback, proxy.port()), c.proxy_errors);
    EXPECT_EQ(KvsGetNetErrors(crawl.engine.config, kLoopback, site.server.port()), 0);
  }
}

// A proxy has no documents of its own to miss, so a 404 is the server's even without a Via line; and a
// proxy's refusal of one URL (a 403 of its filter) puts off that URL alone.
TEST(Crawl, AProxyWithoutViaLinesPassesTheServersMissingPagesOnAndRefusesOneUrlAlone) {
  Site site;
  std::string links;
  // There are four missing pages but MaxNetErrors is 3. If a 404 counted against the proxy, the
  // limit would be reached during the crawl and pages that exist could be put off.
  for (int i = 0; i < 4; ++i) {
    site.Put(KvsFormat("real%d.html", i), Html("quince" + std::to_string(i)));
    links += Link(KvsFormat("real%d.html", i)) + Link(KvsFormat("missing%d.html", i));
  }
  site.Put("index.html", Html(links + Link("barred.html")));
  site.Put("barred.html", Html("medlar"));
  // The value is that of DisableViaHeader, so "Yes" is the round without Via lines and "No" the
  // one with them.
  for (const char* via : {"Yes", "No"}) {
    SCOPED_TRACE(via);
    const TempDir proxy_files;
    const std::string filter = proxy_files.Write("filter", "barred\n");
    const Tinyproxy proxy(
        proxy_files, KvsFormat("DisableViaHeader %s\nFilter \"%s\"\nFilterURLs Yes\n", via, filter.c_str()));
    Crawl crawl("Robots no\nDeleteBad yes\nMaxNetErrors 3\nProxyAuthBasic user:secret\n" + proxy.ProxyLine() +
                site.ServerLine());
    crawl.Run();
    for (int i = 0; i < 4; ++i) {
      EXPECT_THAT(crawl.Find("quince" + std::to_string(i)),
                  ElementsAre(site.Url(KvsFormat("real%d.html", i))));
      EXPECT_EQ(crawl.Row(site.Url(KvsFormat("missing%d.html", i))), "no row");
    }
    // The row survives although DeleteBad is set, because the 403 came from the proxy's filter and
    // says nothing about the page.
    EXPECT_EQ(crawl.Row(site.Url("barred.html"), "status," + kHoursToWait), "403 24");
    EXPECT_EQ(KvsGetNetErrors(crawl.engine.config, kLoopback, proxy.port()), 0);
  }
}

// A server's 503 that the proxy passes on is the server's failure, which puts off its last URL once it has
// failed MaxNetErrors times, and the proxy still serves the others.
TEST(Crawl, AServersFailureThatAProxyPassesOnIsTheServers) {
  Site busy("location /busy/ { return 503; }");
  Site site;
  std::string links;
  for (int i = 0; i < 4; ++i) links += Link(busy.Url(KvsFormat("busy/%d.html", i)));
  site.Put("index.html", Html(links + Link("real.html")));
  site.Put("real.html", Html("quince"));
  const TempDir proxy_files;
  const Tinyproxy proxy(proxy_files);
  Crawl crawl("Robots no\nDeleteBad yes\nMaxNetErrors 3\nProxyAuthBasic user:secret\n" + proxy.ProxyLine() +
              site.ServerLine() + busy.ServerLine());
  crawl.Run();
  EXPECT_THAT(crawl.Find("quince"), ElementsAre(site.Url("real.html")));
  // The first three pages are asked for and bring the count of the server to 3. The fourth is then
  // put off without a request and gets 504.
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(crawl.Row(busy.Url(KvsFormat("busy/%d.html", i))), i < 3 ? "503" : "504");
  EXPECT_EQ(KvsGetNetErrors(crawl.engine.config, kLoopback, proxy.port()), 0);
  EXPECT_EQ(KvsGetNetErrors(crawl.engine.config, kLoopback, busy.server.port()), 3);
}

TEST(Crawl, AProxysOwnBadRequestPutsOffEachFtpUrlAndTheFtpSiteStays) {
  // tinyproxy speaks no FTP, and answers each ftp: URL with a 400 of its own.
  const FtpServer server(FtpProgram::kPyftpdlib);
  server.files().Write("robots.txt", "User-agent: *\nDisallow: /private/\n");
  server.files().Write("a.txt", "walrus");
  server.files().Write("pub/b.txt", "narwhal");
  // FTP names no content type, so AddType has to say that these files are text.
  Crawl crawl("AddType text/plain *.txt\nDeleteBad yes\nProxyAuthBasic user:secret\nServer " + server.Url());
  crawl.Run();
  const std::vector<std::string> urls = crawl.Urls();
  // The five are the three files and the directories / and pub/.
  ASSERT_THAT(urls, testing::SizeIs(5));
  const std::vector<std::string> words = crawl.database.Lines("SELECT count(*) FROM dict");
  const std::vector<std::string> rules = crawl.database.Lines("SELECT hostinfo,path FROM robots");

  const Tinyproxy proxy(server.files());
  // The proxy is entered only after the first crawl, which had to reach the FTP site directly to
  // have something stored that the revisit could lose.
  for (KvsServer& entry : crawl.engine.config.servers) {
    entry.Proxy = kLoopback;
    entry.proxy_port = proxy.port();
  }
  crawl.Revisit();
  EXPECT_EQ(crawl.Urls(), urls);
  for (const std::string& url : urls) EXPECT_EQ(crawl.Row(url, "status," + kHoursToWait), "400 24") << url;
  EXPECT_EQ(crawl.database.Lines("SELECT count(*) FROM dict"), words);
  EXPECT_THAT(crawl.Find("narwhal"), ElementsAre(server.Url("pub/b.txt")));
  EXPECT_EQ(crawl.database.Lines("SELECT hostinfo,path FROM robots"), rules);
  EXPECT_EQ(KvsGetNetErrors(crawl.engine.config, kLoopback, proxy.port()), 0);
  EXPECT_EQ(KvsGetNetErrors(crawl.engine.config, kLoopback, server.port()), 0);
}

TEST(Crawl, NoUrlLeadsOutOfItsServerEntrysPath) {
  // nginx decodes a path before it resolves its dot segments; a proxy passes the path on as it is.
  const TempDir proxy_files;
  const Tinyproxy proxy(proxy_files);
  for (const std::string& proxy_line : {std::string(), proxy.ProxyLine() + "ProxyAuthBasic user:secret\n"}) {
    SCOPED_TRACE(proxy_line);
    Site site;
    // The traps cover both cases of the hex digits, an encoded slash, a dot pair with one dot
    // encoded, and a single encoded dot. The last would even stay inside pub/, and is refused all
    // the same.
    const std::string traps[] = {"pub/%2e%2e/private/s.html", "pub/%2E%2E/private/s.html",
                                 "pub/..%2Fprivate/s.html", "pub/.%2e/private/", "pub/%2e/a.html"};
    // These two are harmless: an escaped dot within a file name is a plain character, and dots in
    // the query are not part of the path.
    std::string links =
        Link(site.Url("pub/a%2Ehtml")) + Link(site.Url("pub/b%20c.html?to=../private/s.html"));
    for (const std::string& trap : traps) links += Link(site.Url(trap));
    site.Put("pub/index.html", Html(links));
    site.Put("pub/a.html", Html("walrus"));
    site.Put("pub/b c.html", Html("narwhal"));
    site.Put("private/index.html", Html("kraken"));
    site.Put("private/s.html", Html("kraken"));
    Crawl crawl("Robots no\n" + proxy_line + "Server " + site.Url("pub/"));
    crawl.Run();

    EXPECT_THAT(crawl.Find("kraken"), IsEmpty());
    for (const std::string& trap : traps) EXPECT_EQ(crawl.Row(site.Url(trap)), "403") << trap;
    // Nobody was asked, so nobody failed.
    EXPECT_EQ(KvsGetNetErrors(crawl.engine.config, kLoopback, proxy.port()), 0);
    // The others go out as they are written, but for escapes of plain characters.
    EXPECT_EQ(site.server.AccessLog(),
              "GET /pub/ 200 - - - -\nGET /pub/a.html 200 - - - -\n"
              "GET /pub/b%20c.html?to=../private/s.html 200 - - - -\n");
    EXPECT_THAT(crawl.Find("narwhal"), ElementsAre(site.Url("pub/b%20c.html?to=../private/s.html")));
  }
}

TEST(Crawl, HttpsPassesTheProxyByAndNeedsATrustedCertificate) {
  const TempDir root;
  root.Write("index.html", Html("cloudberry"));
  // The certificate is self-signed and names the address itself as a subjectAltName, since the URL
  // has an IP address for its host and the certificate is checked against that.
  Shell("cd " + root.path() +
        " && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj /CN=site"
        " -addext subjectAltName=IP:127.0.0.1 -keyout key -out certificate");
  const Nginx server(
      root.path(),
      "ssl_certificate " + (root / "certificate") + "; ssl_certificate_key " + (root / "key") + ';', "ssl");
  const std::string url = KvsFormat("https://127.0.0.1:%d/", server.port());
  // The proxy line points at port 1, where no proxy is started. The later success of the trusting
  // crawl thus shows that https requests do not go through it.
  const std::string settings = "Proxy 127.0.0.1:1\nProxyAuthBasic user:secret\nServer " + url;

  Crawl wary(settings);
  wary.Run();
  EXPECT_EQ(wary.Row(url), "504");
  EXPECT_THAT(wary.engine.Log(), HasSubstr("Network error"));

  Crawl trusting(settings);
  // OpenSSL takes its default certificates from this variable. It is set only after the wary crawl
  // and removed afterwards, so that it affects neither that crawl nor later tests in this process.
  setenv("SSL_CERT_FILE", (root / "certificate").c_str(), 1);
  trusting.Run();
  unsetenv("SSL_CERT_FILE");
  EXPECT_THAT(trusting.Find("cloudberry"), ElementsAre(url));
  // Both lines belong to the trusting crawl. The wary one gave up during the handshake, before it
  // sent any request.
  EXPECT_EQ(server.AccessLog(), "GET /robots.txt 404 - - - -\nGET / 200 - - - -\n");
}

TEST(Crawl, ReportsItsStagesAndNeverHoldsTwoResources) {
  Site site;
  site.Put("robots.txt", "User-agent: *\nDisallow: /x");
  site.Put("index.html", Html(Link("x") + Link("y")));
  Crawl crawl(site.ServerLine());
  std::string stages;
  int held = 0;
  // Keeps the stages that name no URL or the home page, and leaves out those of robots.txt and the
  // linked pages, so that the expected sequence stays short.
  KvsSetProgressCallback(crawl.engine.config, [&](int, std::string_view stage, std::string_view url) {
    if (url.empty() || url == site.Url()) stages.append(stage).append(" ");
  });
  KvsSetLockCallback(crawl.engine.config, [&](KvsLockCommand command, KvsResource) {
    // The count may only go from 0 to 1 and back. Taking a second resource while one is held would
    // make it 2 and fail at that very call.
    held += command == kLock ? 1 : -1;
    EXPECT_EQ(held, command == kLock ? 1 : 0);
  });
  crawl.Run();
  EXPECT_EQ(stages, "Selecting Selecting Found Getting Parsing Updating Selecting Selecting ");

  crawl.database.RecordStatements();
  // Once a run has ended with nothing due, another step must say so without sending a single
  // statement.
  EXPECT_EQ(KvsProcessNextTarget(crawl.engine.worker, 0), kNothingDue);
  EXPECT_THAT(crawl.database.Statements(), IsEmpty());
}

/// The beginnings among `kinds` of the statements that `crawl` sends as it runs.
std::vector<std::string> KindsSent(Crawl& crawl, int steps, const std::vector<const char*>& kinds) {
  crawl.database.RecordStatements();
  EXPECT_EQ(crawl.Run(), steps);
  std::vector<std::string> sent;
  for (const std::string& statement : crawl.database.Statements()) {
    // A statement is listed once for each kind it begins with, so no kind should be a beginning of
    // another. The blank at the end of "INSERT INTO url " keeps out tables whose names merely
    // start with "url".
    for (const char* kind : kinds) {
      if (statement.starts_with(kind)) sent.emplace_back(kind);
    }
  }
  return sent;
}

// A page's new links and its row are committed together; a row with no link to keep it company goes alone.
TEST(Crawl, FramesARowWithTheLinksOfItsPageOnly) {
  Site site;
  site.Put("index.html", Html(Link("a.html")));
  site.Put("a.html", Html("damson " + Link("/")));
  const WorkDirectory var;
  Crawl crawl("DBMode cache\nVarDir " + var.path() + "\nRobots no\n" + site.ServerLine());
  EXPECT_THAT(
      KindsSent(crawl, 2, {"START TRANSACTION", "COMMIT", "INSERT INTO url ", "UPDATE url SET status"}),
      ElementsAre("INSERT INTO url ", "START TRANSACTION", "INSERT INTO url ", "UPDATE url SET status",
                  "COMMIT", "UPDATE url SET status"));
}

// In the SQL modes a page's words open its one transaction before the lock is taken, and its new links and
// its row end it, or its row alone where it has no new link.
TEST(Crawl, CommitsTheWordsOfAPageWithItsLinksOrItsRow) {
  Site site;
  site.Put("index.html", Html("damson " + Link("a.html")));
  site.Put("a.html", Html("sloe " + Link("/")));
  Crawl crawl("DBMode single\nRobots no\n" + site.ServerLine());
  const char* const words[] = {"SET TRANSACTION", "START TRANSACTION", "DELETE FROM dict",
                               "INSERT INTO dict"};
  // After the start URL, the home page runs through its words, the new link, its row and one
  // COMMIT. The page a.html does the same without the link, as the home page already has a row.
  EXPECT_THAT(KindsSent(crawl, 2,
                        {words[0], words[1], words[2], words[3], "COMMIT", "INSERT INTO url ",
                         "UPDATE url SET status"}),
              ElementsAre("INSERT INTO url ", words[0], words[1], words[2], words[3], "INSERT INTO url ",
                          "UPDATE url SET status", "COMMIT", words[0], words[1], words[2], words[3],
                          "UPDATE url SET status", "COMMIT"));
}

TEST(Crawl, AStopLeavesTheRowOfAFetchedDocumentAlone) {
  Site site;
  site.Put("index.html", Html("sloe"));
  for (const std::string_view last_stage : {"Selecting", "Getting", "Parsing"}) {
    Crawl crawl("Robots no\n" + site.ServerLine());
    KvsWorker& worker = crawl.engine.worker;
    // The stop is requested from inside the step, at the start of the named stage, so the three
    // rounds cover a stop before the request, during the fetch and before storing.
    KvsSetProgressCallback(crawl.engine.config, [&](int, std::string_view stage, std::string_view) {
      if (stage == last_stage) KvsSetWorkerState(worker, kStopped);
    });
    EXPECT_EQ(KvsProcessNextTarget(worker, 0), kStopped);
    // Status 0 and a wait of 4 hours are what the row has once it is taken up for a visit. A
    // stopped step must write nothing over that, so the page still counts as never visited and
    // comes up again later.
    EXPECT_EQ(crawl.Row(site.Url(), "status," + kHoursToWait), "0 4") << last_stage;
  }
}

TEST(Crawl, AWorkerGoesOnAfterADatabaseError) {
  Site site;
  site.Put("index.html", Html("olive"));
  site.Put("other.html", Html("caper"));
  Crawl crawl("Robots no\n" + site.ServerLine() + "URL " + site.Url("other.html"));
  KvsWorker& worker = crawl.engine.worker;

  crawl.database.Query("RENAME TABLE url TO away");
  EXPECT_EQ(KvsProcessNextTarget(worker, 0), kFailed);
  // One statement restores url and takes dict away, so the next step can pick and fetch the page
  // and fails only when it stores the words.
  crawl.database.Query("RENAME TABLE away TO url, dict TO away");
  EXPECT_EQ(KvsProcessNextTarget(worker, 0), kFailed);
  EXPECT_THAT(KvsDbMessage(worker.db), HasSubstr("dict"));
  // The checksum must still be 0. Had it been saved without the words, the next visit would take
  // the page for unchanged and never store them.
  EXPECT_EQ(crawl.Row(site.Url(), "status,crc32"), "0 0");

  crawl.database.Query("RENAME TABLE away TO dict");
  // This step takes other.html. The failed page has been put off by its two attempts' end and is
  // not due, so "olive" stays unknown until the revisit.
  EXPECT_EQ(KvsProcessNextTarget(worker, 0), kDone);
  EXPECT_THAT(crawl.Find("olive"), IsEmpty());
  crawl.Revisit();
  EXPECT_THAT(crawl.Find("olive"), ElementsAre(site.Url()));
  EXPECT_THAT(crawl.Find("caper"), ElementsAre(site.Url("other.html")));
}

TEST(Crawl, ARowWhoseIdIsZeroIsLeftAloneAndTheStepIsDone) {
  Site site;
  site.Put("index.html", Html(Link("gone.html")));
  site.Put("gone.html", Html("sloe"));
  Crawl crawl("Robots no\nDeleteBad yes\n" + site.ServerLine());
  crawl.Run();
  std::filesystem::remove(site.root / "gone.html");
  // The id 0 names no URL, so nothing can be removed under it; the other rows must still be visited.
  crawl.database.Query("UPDATE url SET rec_id=0 WHERE url=" + KvsSqlLiteral(kDbMysql, site.Url("gone.html")));

  // Both rows count as steps and the run comes to an end, although the row with the id 0 can be
  // neither removed nor updated.
  EXPECT_EQ(crawl.Revisit(), 2);
  EXPECT_EQ(crawl.Row(site.Url("gone.html"), "rec_id,status"), "0 200");
  EXPECT_EQ(crawl.Row(site.Url()), "304");
}

/// The URL id and the number of words of each record of a raw word log, in their order.
std::vector<std::pair<int32_t, int32_t>> RecordsOf(std::string_view log) {
  std::vector<std::pair<int32_t, int32_t>> records;
  while (log.size() >= sizeof(KvsLogHeader)) {
    KvsLogHeader header;
    // A record may start at any byte of the string, so the header is copied out instead of being
    // read through a cast pointer, which could be misaligned.
    std::memcpy(&header, log.data(), sizeof header);
    records.emplace_back(header.url_id, header.count);
    // The skip is capped at what is left, because remove_prefix must not go past the end: a last
    // record that was cut short ends the loop. The size is widened to size_t before it is
    // multiplied.
    log.remove_prefix(std::min(log.size(), sizeof header + size_t{sizeof(KvsLogWord)} * header.count));
  }
  return records;
}

TEST(Crawl, APageWithMoreWordsThanARecordHoldsIsStoredWithThoseThatFit) {
  Site site;
  std::string text;
  for (int i = 0; i < kMaxLogWords + 100; ++i) text += "ox ";
  site.Put("long.txt", text);
  site.Put("index.html", Html(Link("long.txt") + Link("next.html")));
  site.Put("next.html", Html("yak"));
  const WorkDirectory var;
  // With "Phrase yes" each occurrence of "ox" counts as a word of its own, which is what takes
  // this page past the limit. MaxDocSize has to exceed the three bytes that each of them needs.
  Crawl crawl("DBMode cache\nVarDir " + var.path() + "\nPhrase yes\nMaxDocSize 20000000\nRobots no\n" +
              site.ServerLine());
  EXPECT_EQ(crawl.Run(), 3);

  const auto id = [&](const std::string& name) { return KvsToInt(crawl.Row(site.Url(name), "rec_id")); };
  const WorkDirectory::Contents raw = var.Files("raw");
  ASSERT_EQ(raw.size(), 2);
  // The word log is the last of the two files in the order of the map. The record after the long
  // one must be readable as well, which shows that the count in its header matches the words that
  // follow.
  EXPECT_THAT(RecordsOf(raw.rbegin()->second),
              ElementsAre(Pair(id(""), 2), Pair(id("long.txt"), kMaxLogWords), Pair(id("next.html"), 1)));
  // Cutting the words does not cut the size, which remains that of the whole text.
  EXPECT_EQ(crawl.Row(site.Url("long.txt"), "status,docsize"), KvsFormat("200 %zu", text.size()));
  EXPECT_THAT(crawl.engine.Log(), HasSubstr(KvsFormat("Only the first %d of %d words are stored",
                                                      kMaxLogWords, kMaxLogWords + 100)));
}

/// Runs `work` in a child process in which no file may grow past `bytes` and SIGXFSZ has its default action.
/// Returns its exit status, or 128 plus the signal that ended it.
int RunUnderFileSizeLimit(rlim_t bytes, const std::function<int()>& work) {
  // The child inherits unwritten stdio buffers. Without this flush, text pending in the log would
  // be written twice, once by each process.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const rlimit size{bytes, bytes};
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_FSIZE, &size);
    setrlimit(RLIMIT_CORE, &no_core);
    // Under the default action a write past the limit kills the process, so an exit status of 0
    // means that the work coped with the signal itself.
    std::signal(SIGXFSZ, SIG_DFL);
    // Leaves without running exit handlers or destructors, which belong to the parent's copy of
    // the test. Stdio is not flushed either, so the work must flush what it wants kept.
    _exit(work());
  }
  int status = 0;
  // A failed fork or wait gives -1, which no exit status or signal can produce.
  if (child < 0 || waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Indexes until nothing is due, goes on after a failed step, and writes the texts of the failures to `path`.
int IndexNotingFailures(Crawl& crawl, const std::string& path) {
  KvsWorker& worker = crawl.engine.worker;
  std::string failures;
  KvsStatus status = KvsProcessNextTarget(worker, kFlagInit | kFlagQueueStartUrls);
  // The cap of ten steps ends the loop even if a step fails again and again.
  for (int steps = 0; status != kNothingDue && steps < 10; ++steps) {
    if (status == kFailed) failures += KvsDbMessage(worker.db) + '\n';
    status = KvsProcessNextTarget(worker, 0);
  }
  std::fflush(crawl.engine.config.log_file);
  return KvsWriteFile(path, {failures}) ? 0 : 1;
}

// Under `ulimit -f 20` a copy of 50,000 bytes and a record of 24,028 bytes pass the limit; the log does not.
TEST(Crawl, AFileSizeLimitFailsTheWritesOfAnIndexerThatGoesOn) {
  Site site;
  site.Put("index.html", Html(Link("big.html")));
  std::string big;
  // 16,650 times three bytes are 49,950, far past the limit of 20,480, so the mirror copy of this
  // page cannot be written. The words still fit, because without "Phrase yes" the repeats of "ox"
  // count once.
  for (int i = 0; i < 16'650; ++i) big += "ox ";
  site.Put("big.html", Html(big + Link("next.html")));
  site.Put("next.html", Html("yak " + Link("many.html")));
  std::string many;
  // These are 2,000 different words, so the page itself is small enough to be mirrored while its
  // record in the word log is too large.
  for (int i = 0; i < 2'000; ++i) many += KvsFormat("w%d ", i);
  site.Put("many.html", Html(many));
  const WorkDirectory var;
  const TempDir mirror;
  Crawl crawl("DBMode cache\nVarDir " + var.path() + "\nRobots no\nMirrorRoot " + mirror.path() +
              "\nMirrorPeriod 0\n" + site.ServerLine());
  const std::string failures = var.path() + "failures";

  // Changes the child makes in memory are lost to this process. What follows is therefore read
  // from the database and from files.
  EXPECT_EQ(RunUnderFileSizeLimit(20 * 1024, [&] { return IndexNotingFailures(crawl, failures); }), 0);
  EXPECT_EQ(KvsReadFile(failures), "Can't write to word log: File too large\n");
  const std::string copies = mirror / KvsFormat("http/127.0.0.1:%d/", site.server.port());
  // A failed mirror copy is merely logged: the page is still indexed with status 200, and no
  // partial file is left behind. A failed write to the word log, by contrast, fails the step and
  // leaves the row of many.html at status 0.
  EXPECT_THAT(crawl.engine.Log(), HasSubstr("Can't open mirror file " + copies + "big.html\n"));
  EXPECT_THAT(KvsListDirectory(copies).value(),
              testing::UnorderedElementsAre(".", "..", "index.html", "next.html", "many.html"));
  for (const char* name : {"big.html", "next.html"}) EXPECT_EQ(crawl.Row(site.Url(name)), "200") << name;
  EXPECT_EQ(crawl.Row(site.Url("many.html")), "0");

  const auto id = [&](const std::string& name) { return KvsToInt(crawl.Row(site.Url(name), "rec_id")); };
  const WorkDirectory::Contents raw = var.Files("raw");
  ASSERT_EQ(raw.size(), 2);
  EXPECT_EQ(raw.begin()->second.size(), 3 * sizeof(KvsDelRecord));
  EXPECT_THAT(RecordsOf(raw.rbegin()->second),
              ElementsAre(Pair(id(""), 1), Pair(id("big.html"), 2), Pair(id("next.html"), 2)));
  // The exact size, three headers and 1 + 2 + 2 = 5 words, shows that nothing of the record that
  // failed remains at the end of the log.
  EXPECT_EQ(raw.rbegin()->second.size(), 3 * sizeof(KvsLogHeader) + 5 * sizeof(KvsLogWord));
}

// A filter, an entry's pattern or an alias that a configuration writes with an escape of a plain character
// ("%7E" for "~", as many sites' links do) takes the links that it took before links were decoded.
TEST(Crawl, FiltersAndAliasesWrittenWithEscapesOfPlainCharactersStillTakeTheirLinks) {
  Site site;
  site.Put("index.html", Html("rowan " + Link("%7Ejoe/a.html")));
  site.Put("~joe/a.html", Html("secret"));
  Site mirror;
  mirror.Put("joe/a.html", Html("hawthorn"));
  // In the first two cases the page exists and would be found if the pattern missed its link. In
  // the third, "hawthorn" exists only on the mirror, so one hit means that the alias was applied.
  const struct {
    std::string config;
    const char* word;
    size_t found;
  } cases[] = {
      {"Disallow */%7Ejoe/*\n", "secret", 0},
      {"Index no\nRealm string " + site.Url("%7Ejoe/*") + "\nIndex yes\n", "secret", 0},
      {"Alias " + site.Url("%7Ejoe/") + ' ' + mirror.Url("joe/") + '\n', "hawthorn", 1},
  };
  for (const auto& [config, word, found] : cases) {
    SCOPED_TRACE(config);
    Crawl crawl("Robots no\n" + config + site.ServerLine());
    crawl.Run();
    EXPECT_THAT(crawl.Find(word), testing::SizeIs(found));
  }
  EXPECT_THAT(mirror.server.AccessLog(), HasSubstr("GET /joe/a.html 200"));
}

// A row that a crawl stored with an escape of a plain character is taken by an alias however it is written.
TEST(Crawl, AnAliasTakesARowStoredWithAnEscapeOfAPlainCharacter) {
  Site site;
  Site mirror;
  mirror.Put("joe/a.html", Html("hawthorn"));
  for (const char* prefix : {"%7Ejoe/", "~joe/"}) {
    SCOPED_TRACE(prefix);
    // The log grows over both rounds, so only what is added from here on is searched. Otherwise
    // the request of the first round would satisfy the second.
    const size_t seen = mirror.server.AccessLog().size();
    Crawl crawl("Robots no\nAlias " + site.Url(prefix) + ' ' + mirror.Url("joe/") + '\n' + site.ServerLine());
    // The row is inserted by hand because links are decoded before they are stored, so that a
    // crawl of a page would not leave this spelling behind.
    crawl.database.Query("INSERT INTO url (url) VALUES ('" + site.Url("%7Ejoe/a.html") + "')");
    crawl.Run();
    EXPECT_THAT(mirror.server.AccessLog().substr(seen), HasSubstr("GET /joe/a.html 200"));
  }
}

// A server that fails behind a proxy, which passes its 503 on with a Via line, is put off once it has failed
// MaxNetErrors times, as one reached without the proxy is: its failures are counted against it, though the
// indexer never looks its name up.
TEST(Crawl, AServerThatFailsBehindAProxyIsPutOffAfterMaxNetErrors) {
  Site busy("location /busy/ { return 503; }");
  std::string links;
  for (int i = 0; i < 8; ++i) links += Link(KvsFormat("busy/%d.html", i));
  busy.Put("index.html", Html("sorb " + links));
  // The host is a name and not an address, as the errors have to be counted under "localhost" even
  // when the proxy is the one that resolves it.
  const std::string site = KvsFormat("http://localhost:%d/", busy.server.port());
  const TempDir proxy_files;
  const Tinyproxy proxy(proxy_files);
  for (const bool through_proxy : {false, true}) {
    SCOPED_TRACE(through_proxy ? "through the proxy" : "directly");
    const size_t seen = busy.server.AccessLog().size();
    Crawl crawl("Robots no\nMaxNetErrors 3\n" +
                (through_proxy ? "ProxyAuthBasic user:secret\n" + proxy.ProxyLine() : std::string()) +
                "Server " + site + '\n');
    crawl.Run();
    const std::string log = busy.server.AccessLog().substr(seen);
    size_t asked = 0;
    // Counts the requests that reached the server by the occurrences of the path. Of the eight
    // links three are asked for, and the last one, busy/7.html, gets 504 without a request.
    for (size_t at = log.find("/busy/"); at != std::string::npos; at = log.find("/busy/", at + 1)) ++asked;
    EXPECT_EQ(asked, 3u) << log;
    EXPECT_EQ(KvsGetNetErrors(crawl.engine.config, "localhost", busy.server.port()), 3);
    EXPECT_EQ(crawl.Row(site + "busy/7.html"), "504");
  }
}

}  // namespace
}  // namespace quorvant
