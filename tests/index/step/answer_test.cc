#include <gmock/gmock.h>

#include "engine/core/base/text.h"
#include "engine/core/net/host_cache.h"
#include "engine/engine.h"
#include "engine/index/step/language.h"
#include "tests/index/step/sites.h"
#include "tests/support/utf8.h"

namespace quorvant {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

TEST(Answer, EachKindLeavesItsStatusAndDelay) {
  const struct {
    std::string answer;
    const char* row;  // The status, and the hours until the next visit.
    int net_errors;
    const char* message;
  } cases[] = {
      {"HTTP/1.0 200 OK\nContent-Type: text/plain\n\nbody\r\n\r\nmore", "200 168", 0, "200 OK text/plain 12"},
      {"HTTP/1.0 200 OK\r\n\r\nbody", "200 24", 1, "No Content-type in 'http://"},
      {"HTTP/1.0 200 OK\r\nContent-Type: text/html\r\ncontent-encoding: gzip\r\n\r\n", "415 24", 0, ""},
      {"HTTP/1.0 304 Not Modified\r\n\r\n", "304 168", 0, "304 Not Modified ? 0"},
      {"HTTP/1.0 307 Elsewhere\r\nLocation: /a\r\n\r\n", "307 168", 0, "HTTP 307 We don't yet know how"},
      {"HTTP/1.0 500 Oops\r\n\r\n", "500 168", 0, "Deleting URL"},
      {"HTTP/1.0 503 Busy\r\n\r\n", "503 24", 1, "Could not read URL"},
      {"HTTP/1.0 407 Proxy Authentication Required\r\n\r\n", "407 24", 1, "Could not read URL"},
      {"Content-Type: text/html\r\n\r\nbody", "1 24", 1, "No HTTP response status"},
      {"HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n", "503 24", 1, "Illegal HTTP headers in response"},
      {std::string("\x16\x03\0\n\n\xff", 6), "503 24", 1, "Illegal HTTP headers in response"},
  };
  CannedSite site;
  Crawl crawl("Robots no\n" + site.ServerLine());
  for (const auto& [answer, row, net_errors, message] : cases) {
    SCOPED_TRACE(answer);
    site.Set("/", answer);
    crawl.engine.config.hosts.clear();
    const size_t logged = crawl.engine.Log().size();
    crawl.Revisit();
    EXPECT_EQ(crawl.Row(site.Url(), "status," + kHoursToWait), row);
    EXPECT_EQ(KvsGetNetErrors(crawl.engine.config, "127.0.0.1", site.Port()), net_errors);
    EXPECT_THAT(crawl.engine.Log().substr(logged), HasSubstr(message));
  }
}

TEST(Answer, AFailedRetrievalPutsTheUrlOff) {
  const ScriptedPeer silent([](PeerConnection& client) { client.Stall(); });
  const ScriptedPeer rude([](PeerConnection& client) {
    client.ReadRequest();
    client.Reset();
  });
  const int closed = FreePort();
  const struct {
    std::string url;
    const char* row;
    std::string message;
  } cases[] = {
      {"gopher://127.0.0.1/", "505 2", "Protocol not supported"},
      {KvsFormat("http://127.0.0.1:%d/", closed), "503 2",
       KvsFormat("Can't connect to host 127.0.0.1:%d", closed)},
      {KvsFormat("http://127.0.0.1:%d/", silent.port()), "504 2", "Download timeout"},
      {KvsFormat("http://127.0.0.1:%d/", rude.port()), "504 2", "Network error"},
  };
  for (const auto& [url, row, message] : cases) {
    Crawl crawl("Robots no\nReadTimeOut 1\nNetErrorDelayTime 2h\nServer " + url);
    crawl.Run();
    EXPECT_EQ(crawl.Row(url, "status," + kHoursToWait), row) << url;
    EXPECT_THAT(crawl.engine.Log(), HasSubstr(message));
  }
}

TEST(Answer, AHostWithTooManyErrorsIsLeftAlone) {
  CannedSite site;
  site.Set("/", "HTTP/1.0 503 Busy\r\n\r\n");
  for (const auto& [limit, requests, status] : {std::tuple(2, 2, "504"), std::tuple(0, 4, "503")}) {
    Crawl crawl(KvsFormat("Robots no\nMaxNetErrors %d\n", limit) + site.ServerLine());
    for (int visit = 0; visit < 4; ++visit) crawl.Revisit();
    EXPECT_THAT(site.Requests(), testing::SizeIs(requests));
    EXPECT_EQ(crawl.Row(site.Url()), status);
  }
}

TEST(Answer, HeaderLinesFillTheRow) {
  CannedSite site;
  site.Set("/",
           "HTTP/1.1 200 OK\r\nDate: Mon, 07 Nov 1994 00:00:00 GMT\r\nLAST-MODIFIED: Sun, 06 Nov 1994 "
           "08:49:37 GMT\r\n"
           "Content-Type:text/plain ; charset=koi8-r\r\nContent-Length: 77\r\nContent-Language: de-AT\r\n"
           "Subject: =?us-ascii?Q?Ripe_lemons?=\r\nNewsgroups: alt.citrus\r\n\r\npeel");
  Crawl crawl("Robots no\n" + site.ServerLine());
  crawl.Run();
  EXPECT_EQ(crawl.Row(site.Url(), "last_mod_time,content_type,docsize,lang,title,keywords,txt"),
            "784111777 text/plain 77 de Ripe lemons alt.citrus peel");
  EXPECT_THAT(crawl.Find("lemons peel"), ElementsAre(site.Url()));
}

TEST(Answer, PlainTextIsRecodedFromTheCharsetThatIsKnownOrGuessed) {
  const std::string russian = "съешь ещё этих мягких французских булок да выпей чаю";
  const struct {
    const char* settings;
    const char* header;
    std::string text;
    int sent_in;
    int local;
  } cases[] = {
      {"", "Content-Type: text/plain; charset=cp866", russian, kCharsetCp866, kCharsetKoi8r},
      {"CharSet cp866\n", "Content-Type: text/css", russian, kCharsetCp866, kCharsetKoi8r},
      {"", "Content-Type: text/plain; charset=koi8-r", russian, kCharsetWindows1251, kCharsetKoi8r},
      {"ForceIISCharset1251 yes\n", "Content-Type: text/plain\r\nServer:  microsoft-IIS", russian,
       kCharsetWindows1251, kCharsetKoi8r},
      {"UseRemoteContentType no\nAddType text/plain */\n", "Content-Type: image/gif; charset=cp866", russian,
       kCharsetKoi8r, kCharsetKoi8r},
      {"", "Content-Type: text/plain; charset=iso-8859-9", "şoföre çabucak güçlüğü düşündüğünü ölçüştü",
       kCharsetIso8859_9, kCharsetIso8859_9},
  };
  CannedSite site;
  for (const auto& [settings, header, text, sent_in, local] : cases) {
    site.Set("/", KvsFormat("HTTP/1.0 200 OK\r\n%s\r\n\r\n", header) + FromUtf8(text, sent_in));
    Crawl crawl("Robots no\nLocalCharset " + std::string(KvsGetCharsetName(local).value_or("")) + '\n' +
                settings + site.ServerLine());
    crawl.Run();
    EXPECT_EQ(ToUtf8(crawl.Row(site.Url(), "txt"), local), text) << header;
  }
}

TEST(Answer, ABufferOfAnySizeHoldsWhatFits) {
  CannedSite site;
  const std::string answer = Ok("kiwi lime", "text/plain");
  site.Set("/", answer);
  for (const auto& [size, row] : {std::pair<size_t, const char*>(answer.size() + 1, "200 kiwi lime"),
                                  {answer.size(), "200 kiwi lim"},
                                  {10, "503 "},
                                  {1, "503 "}}) {
    Crawl crawl(KvsFormat("Robots no\nMaxDocSize %zu\n", size) + site.ServerLine());
    crawl.Run();
    EXPECT_EQ(crawl.Row(site.Url(), "status,txt"), row) << size;
  }
}

TEST(Answer, RedirectsAreFollowedWithinTheirLimits) {
  CannedSite site;
  CannedSite other;
  const struct {
    std::string settings;
    std::string location;
    bool followed;
  } cases[] = {
      {"", site.Url("new"), true},
      {"", other.Url("new"), true},
      {"DeleteNoServer no\n", site.Url("new"), true},
      {"DeleteNoServer no\n", other.Url("new"), false},
      {"MaxHops 0\n", site.Url("new"), false},
      {"Follow no\n", site.Url("new"), false},
      {"Disallow */new\n", site.Url("new"), false},
      {"", "http://127.0.0.1:1/new", false},
      {"Follow world\n", "/new", false},
      {"Follow world\n", "http://:43801/new", false},
      {"Follow world\n", "http://@/new", false},
      {"", site.Url(std::string(kMaxUrlLength, 'n')), false},
  };
  for (const auto& [settings, location, followed] : cases) {
    site.Set("/", Redirect(location));
    Crawl crawl("Robots no\n" + settings + site.ServerLine() + "Realm " + other.Url("*"));
    EXPECT_EQ(crawl.Run(), followed ? 2 : 1) << settings << location;
    EXPECT_EQ(crawl.Row(site.Url()), "302");
  }
}

TEST(Language, TheCommonestWinsWhenItHasEnoughWords) {
  KvsServer server;
  server.DefaultLang = "fr";
  const std::pair<std::vector<KvsLangCount>, const char*> cases[] = {
      {{{3, "en"}, {9, ""}, {7, "ru"}}, "ru"}, {{{5, "en"}}, "fr"}, {{{6, "eng"}}, "en"}, {{{0, "en"}}, ""}};
  TestEngine engine;
  for (const auto& [counters, language] : cases) {
    engine.worker.lang_counts.fill({});
    std::copy(counters.begin(), counters.end(), engine.worker.lang_counts.begin());
    EXPECT_EQ(KvsChooseLanguage(engine.worker, server), language);
  }
  EXPECT_THAT(engine.Log(), HasSubstr("language: total: 19 ru:7 (36%) en:3 (15%) :9 (47%)\n"));
}

TEST(Language, OfTheLastDocumentDoesNotCarryOver) {
  CannedSite site;
  site.Set("/", Ok("<html lang=de><body lang=de>Haus " + Link("plain")));
  site.Set("/plain", Ok("cats cats cats cats cats cats", "text/plain"));
  const TempDir files;
  Crawl crawl("Robots no\nDefaultLang de\nSpell de " + files.Write("de", "haus\n") + "\nSpell en " +
              files.Write("en", "cat/S\n") + "\nAffix en " +
              files.Write("aff", "suffixes\nflag *S:\n . > S\n") + '\n' + site.ServerLine());
  crawl.Run();
  EXPECT_THAT(crawl.database.Lines("SELECT word FROM dict WHERE word LIKE 'cat%'"), ElementsAre("cat"));
  EXPECT_EQ(crawl.Row(site.Url("plain"), "lang"), "en");
  EXPECT_EQ(crawl.Row(site.Url(), "lang"), "de");
}

}  // namespace
}  // namespace quorvant
