#include <gmock/gmock.h>

#include "engine/core/base/text.h"
#include "engine/engine.h"
#include "engine/index/step/request.h"
#include "tests/index/step/sites.h"

namespace quorvant {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;

TEST(Request, HasItsLinesInOrderAndAConditionFromTheSecondVisitOn) {
  CannedSite site;
  site.Set("/a?b=c",
           "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nDate: Sun, 06 Nov 1994 08:49:37 GMT\r\n\r\nx");
  const std::string extra = "X-Long: " + std::string(5000, 'x');
  Crawl crawl("Robots no\nLocalCharset koi8-r\nAuthBasic me:pw\nProxyAuthBasic not:here\nHTTPHeader " +
              extra + "\nServer " + site.Url("a?b=c"));
  crawl.Run();
  crawl.Revisit();
  const std::string line = "GET /a?b=c HTTP/1.0\r\n";
  const std::string rest = "User-Agent: Korvis/3.1.19\r\nAccept-charset: koi8-r\r\nHost: " + site.Host() +
                           "\r\nAuthorization: Basic bWU6cHc=\r\n" + extra + "\r\n\r\n";
  EXPECT_THAT(site.Requests(),
              ElementsAre(line + rest, line + "If-Modified-Since: Sun, 06 Nov 1994 08:49:37 GMT\r\n" + rest));
}

TEST(Request, OnlyTheProxyGetsWholeUrlsAndItsCredentials) {
  const std::string agent = "User-Agent: Korvis/3.1.19\r\nHost: host\r\n";
  const std::string credentials = "Proxy-Authorization: Basic dTpw\r\n";
  const std::tuple<std::string, std::string, std::string> cases[] = {
      {"HTTP://host/a b", "proxy", "GET HTTP://host/a%20b HTTP/1.0\r\n" + agent + credentials},
      {"ftp://host/a", "proxy", "GET ftp://host/a HTTP/1.0\r\n" + agent + credentials},
      {"https://host/a\r\nb\x7f", "host", "GET /a%0D%0Ab%7F HTTP/1.0\r\n" + agent},
      {"news://host/a", "host", "GET /a HTTP/1.0\r\n"},
      {"file:/a", "", "GET /a HTTP/1.0\r\n"},
  };
  TestEngine engine("Proxy proxy\nProxyAuthBasic u:p\nRealm *");
  for (const auto& [url, peer, request] : cases) {
    KvsStep step(engine.worker, {}, 0);
    step.document.url = url;
    step.server = &engine.config.servers.front();
    KvsSplitUrl(step.fetch_url, url);
    EXPECT_EQ(KvsPeerOf(step).host, peer);
    EXPECT_EQ(KvsBuildRequest(step), request + "\r\n");
  }
}

// What goes through the proxy is what is fetched over http, such as the alias of an https entry.
TEST(Request, AnHttpsEntryWithAnHttpAliasAsksTheProxyForTheHttpsUrl) {
  CannedSite proxy;
  proxy.Set("https://site/", Ok(Html("sapodilla")));
  Crawl crawl("Robots no\nProxy " + proxy.Host() + "\nProxyAuthBasic u:p\nServer https://site/ http://copy/");
  crawl.Run();
  EXPECT_THAT(proxy.Requests(),
              ElementsAre("GET https://site/ HTTP/1.0\r\nUser-Agent: Korvis/3.1.19\r\nHost: "
                          "copy\r\nProxy-Authorization: Basic dTpw\r\n\r\n"));
  EXPECT_THAT(crawl.Find("sapodilla"), ElementsAre("https://site/"));
}

TEST(HostileSite, CannotReachIntoThisMachine) {
  const TempDir local;
  const std::string program = local.WriteScript("program", "touch " + (local / "ran"));
  const std::string secret = local.Write("secret.txt", "password");
  const std::string targets[] = {"exec:" + program,   "cgi://host" + program, "ex&#101;c:" + program,
                                 "e\txec:" + program, "file:" + secret,       "FILE://" + secret,
                                 " file:" + secret,   "htdb:/rows/"};
  for (const char* wide : {"Follow world\n", "Realm *\n"}) {
    CannedSite site;
    std::string page;
    for (const std::string& target : targets) {
      const std::string name = "go" + std::to_string(page.size());
      site.Set('/' + name, Redirect(target));
      page += Link(target) + Link(name);
    }
    site.Set("/", Ok(Html(page)));
    Crawl crawl("Robots no\nAddType text/plain *.txt\n" + std::string(wide) + site.ServerLine());
    crawl.Run();
    EXPECT_EQ(crawl.database.Value("SELECT count(*) FROM url WHERE status=302"), "8");
    EXPECT_THAT(crawl.Urls(), testing::Each(StartsWith(site.Url()))) << wide;
    EXPECT_THAT(crawl.Find("password"), IsEmpty());
    EXPECT_FALSE(std::filesystem::exists(local / "ran"));
  }
}

TEST(HostileSite, MayLeadToALocalTreeThatTheConfigurationNames) {
  const TempDir local;
  const std::string url = "file:" + local.Write("open notes.txt", "tamarind");
  CannedSite site;
  site.Set("/", Redirect(url));
  Crawl crawl("Robots no\nAddType text/plain *.txt\nProxy " + site.Host() + "\nRealm file:" + (local / "*") +
              "\nProxy\n" + site.ServerLine());
  crawl.Run();
  EXPECT_THAT(crawl.Find("tamarind"), ElementsAre(url));
}

TEST(HostileSite, CannotShapeARequest) {
  CannedSite proxy;
  proxy.Set("http://site/",
            Ok(Html(Link("/a HTTP/1.1") + Link("/b&#13;&#10;X-Evil: 1") + Link("http://si te/"))));
  Crawl crawl("Robots no\nFollow world\nProxy " + proxy.Host() + "\nServer http://site/");
  crawl.Run();
  AddURL(crawl.engine.worker, "http://site\r\nX-Evil 1/", 0, 0, "", "");
  crawl.Run();
  const std::vector<std::string> requests = proxy.Requests();
  EXPECT_THAT(requests, testing::Contains(StartsWith("GET http://site/a%20HTTP/1.1 HTTP/1.0\r\n")));
  EXPECT_THAT(requests, testing::Each(testing::MatchesRegex(
                            "GET [!-~]+ HTTP/1.0\r\nUser-Agent: [!-~]+\r\nHost: site\r\n\r\n")));
  EXPECT_EQ(crawl.Row("http://si te/"), "503");
  EXPECT_THAT(crawl.engine.Log(), HasSubstr("Unknown host 'si te'"));
}

TEST(Alias, ComesFromTheEntryThenTheProgramThenTheList) {
  CannedSite site;
  const TempDir files;
  const std::string program =
      files.WriteScript("alias", "case $1 in *list*) echo;; *long*) printf '%0200d' 0;; *) printf '" +
                                     site.Url("program") + " \\r\\nmore';; esac");
  for (const char* source : {"entry", "program", "list"})
    site.Set('/' + std::string(source), Ok(Html(source)));
  Crawl crawl("Robots no\nAliasProg \"" + program + " $1\"\nAlias http://b/ " + site.Url() +
              "\nServer http://a/ " + site.Url() +
              "\nServer http://b/\nURL http://a/entry\nURL http://b/list\nURL http://b/long");
  crawl.Run();
  EXPECT_THAT(crawl.Find("entry"), ElementsAre("http://a/entry"));
  EXPECT_THAT(crawl.Find("program"), ElementsAre("http://b/"));
  EXPECT_THAT(crawl.Find("list"), ElementsAre("http://b/list"));
  EXPECT_EQ(crawl.Row("http://b/long", "status," + kHoursToWait), "0 4");
  EXPECT_THAT(crawl.engine.Log(), HasSubstr("Error in aliased URL: '0000"));
}

TEST(Alias, TheProgramGetsTheUrlAsDataHoweverItIsQuoted) {
  const TempDir files;
  const std::string program = files.WriteScript("p", "printf '[%s]' \"$@\" >" + (files / "got") + "; echo");
  const std::string url = R"(x://h/;echo a|b&c  `id` $(id) $HOME "q' \ * $1)";
  const std::pair<std::string, std::string> cases[] = {
      {"$1", '[' + url + ']'},        {"\"$1\"", '[' + url + ']'},
      {"'$1'", '[' + url + ']'},      {"\"it's $1\" 'a \"$1'", "[it's " + url + "][a \"" + url + ']'},
      {R"(\\'$1)", "['" + url + ']'},
  };
  Crawl crawl("Realm *");
  AddURL(crawl.engine.worker, url, 0, 0, "", "");
  for (const auto& [arguments, received] : cases) {
    crawl.engine.config.AliasProg = (program + ' ').append(arguments);
    crawl.Revisit();
    EXPECT_EQ(files.Read("got"), received) << arguments;
  }
}

TEST(Alias, AProgramThatFailsOrWasCutFailsTheStep) {
  const TempDir files;
  const std::pair<std::string, const char*> cases[] = {
      {"true $1", "AliasProg didn't return result: 'true http://h/'"},
      {"touch " + (files / "ran") + std::string(380, ' ') + "$1", "Can't start AliasProg: 'touch "},
  };
  for (const auto& [command, message] : cases) {
    Crawl crawl("Robots no\nServer http://h/\nAliasProg '" + command + "'");
    EXPECT_EQ(KvsProcessNextTarget(crawl.engine.worker, 0), kFailed);
    EXPECT_THAT(KvsDbMessage(crawl.engine.worker.db), StartsWith(message));
    EXPECT_EQ(crawl.Row("http://h/"), "0");
  }
  EXPECT_FALSE(std::filesystem::exists(files / "ran"));
}

// The log and the program share standard error, which shows the order of what they did.
TEST(Alias, TheStartOfTheProgramIsLoggedOnceItHasStarted) {
  const TempDir files;
  const std::string program =
      files.WriteScript("alias", KvsFormat("echo started >&2; echo http://127.0.0.1:%d/", FreePort()));
  Crawl crawl("Robots no\nServer http://h/\nAliasProg '" + program + " $1'");
  KvsEnableLog(crawl.engine.config, true);
  testing::internal::CaptureStderr();
  KvsProcessNextTarget(crawl.engine.worker, 0);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_THAT(log,
              testing::ContainsRegex("started\nStarting AliasProg: '[^']+ http://h/'\nAliasProg result"));
}

}  // namespace
}  // namespace quorvant
