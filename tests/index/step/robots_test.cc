#include <gmock/gmock.h>

#include "engine/core/base/text.h"
#include "engine/core/url/filters.h"
#include "engine/engine.h"
#include "engine/store/sql/robots_table.h"
#include "tests/index/step/sites.h"
#include "tests/support/ftp_server.h"

namespace quorvant {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

std::string Rules(const std::string& path) { return Ok("User-agent: *\nDisallow: " + path, "text/plain"); }

std::vector<std::string> RulesInForce(Crawl& crawl) {
  std::vector<std::string> paths;
  for (const KvsRobotRule& rule : crawl.engine.config.robots) paths.push_back(rule.path);
  EXPECT_EQ(paths, crawl.database.Lines("SELECT path FROM robots"));
  return paths;
}

TEST(Robots, NewRulesRemoveDocumentsAndCanBeLifted) {
  CannedSite site;
  site.Set("/robots.txt", Rules("/private"));
  site.Set("/", Ok(Html("guava " + Link("private.html"))));
  Crawl crawl(site.ServerLine());
  crawl.Run();
  EXPECT_THAT(crawl.Urls(), ElementsAre(site.Url(), site.Url("robots.txt")));

  site.Set("/robots.txt", Rules("/"));
  crawl.Revisit();
  crawl.Revisit();
  EXPECT_THAT(crawl.Urls(), ElementsAre(site.Url("robots.txt")));
  EXPECT_THAT(crawl.Find("guava"), IsEmpty());

  site.Set("/robots.txt", Rules(""));
  crawl.Revisit();
  EXPECT_THAT(RulesInForce(crawl), IsEmpty());
}

TEST(Robots, OnlySomeEventsWithdrawTheRules) {
  CannedSite site;
  const auto answer = [&site](const std::string& text) {
    return [&site, text](Crawl&) { site.Set("/robots.txt", text); };
  };
  const auto filter = [](KvsFilterAction action) {
    return [action](Crawl& crawl) { KvsAppendUrlFilter(crawl.engine.config, "*.txt", action, kFilterMatch); };
  };
  const auto user_file = [&site](const std::string& text) {
    return [&site, text](Crawl& crawl) {
      site.Set("/~user/robots.txt", text);
      AddURL(crawl.engine.worker, site.Url("~user/robots.txt"), 0, 0, "", "");
      crawl.Run();
      crawl.database.Query("DELETE FROM url");  // So that the site's own file cannot repair the damage.
    };
  };
  const std::tuple<const char*, std::function<void(Crawl&)>, bool> cases[] = {
      {"empty file", answer(Ok("", "text/plain")), true},
      {"error status", answer("HTTP/1.0 403 No\r\n\r\n"), true},
      {"filtered out", filter(kDisallow), false},
      {"no server entry", [](Crawl& crawl) { crawl.engine.config.servers.clear(); }, true},
      {"server busy", answer("HTTP/1.0 503 Later\r\n\r\n"), false},
      {"checked only by the filters, which read it all the same",
       [&](Crawl& crawl) {
         filter(kCheckOnly)(crawl);
         site.Set("/robots.txt", Ok("", "text/plain"));
       },
       true},
      {"a user's file", user_file(Rules("/mine")), false},
      {"a user's missing file", user_file("HTTP/1.0 404 No\r\n\r\n"), false},
  };
  for (const auto& [name, event, withdraws] : cases) {
    SCOPED_TRACE(name);
    site.Set("/robots.txt", Rules("/private"));
    Crawl crawl(site.ServerLine());
    crawl.Run();
    event(crawl);
    crawl.Revisit();
    EXPECT_EQ(RulesInForce(crawl), std::vector<std::string>(withdraws ? 0 : 1, "/private"));
  }
}

TEST(Robots, AreReadOnHttpsSites) {
  const TestAuthority authority;
  const TempDir root;
  root.Write("robots.txt", "User-agent: *\nDisallow: /private/\n");
  root.Write("index.html", Html("cloudberry " + Link("private/p.html")));
  root.Write("private/p.html", Html("secret"));
  const Nginx server(root.path(), authority.ServerSettings("IP:127.0.0.1"), "ssl");
  const std::string url = KvsFormat("https://127.0.0.1:%d/", server.port());
  Crawl crawl("Server " + url);
  crawl.Run();

  EXPECT_EQ(server.AccessLog(), "GET /robots.txt 200 - - - -\nGET / 200 - - - -\n");
  EXPECT_THAT(crawl.Urls(), ElementsAre(url, url + "robots.txt"));
  EXPECT_THAT(RulesInForce(crawl), ElementsAre("/private/"));
  EXPECT_THAT(crawl.Find("cloudberry"), ElementsAre(url));
}

// A robots.txt is asked for without a condition, so that rules that the table lost (rows removed by hand, a
// restored backup) come back from a file that has not changed, at its next visit or once it is made due
// alone.
TEST(Robots, LostRulesComeBackFromAnUnchangedFile) {
  Site site;
  site.Put("robots.txt", "User-agent: *\nDisallow: /secret/\n");
  site.Put("index.html", Html("bilberry"));
  site.Put("secret/s.html", Html("secret"));
  const std::pair<const char*, std::function<void(Crawl&)>> visits[] = {
      {"every row due", [](Crawl& crawl) { crawl.Revisit(); }},
      {"robots.txt made due alone",
       [](Crawl& crawl) {
         KvsConfig& config = crawl.engine.config;
         KvsRestrictUrl(config, "%/robots.txt");
         ASSERT_EQ(KvsProcessNextTarget(crawl.engine.worker, kFlagInit | kFlagExpire), kDone);
         crawl.Run();
         KvsResetUrlRestriction(config);
         crawl.Run();
       }},
  };
  for (const auto& [name, visit] : visits) {
    SCOPED_TRACE(name);
    Crawl crawl(site.ServerLine());
    crawl.Run();
    crawl.database.Query("DELETE FROM robots");
    ASSERT_EQ(KvsReadRobotRules(crawl.engine.worker), kDone);
    ASSERT_EQ(AddURL(crawl.engine.worker, site.Url("secret/s.html"), 0, 0, "", ""), kDone);
    const size_t seen = site.server.AccessLog().size();
    visit(crawl);

    const std::string requests = site.server.AccessLog().substr(seen);
    EXPECT_THAT(requests, HasSubstr("GET /robots.txt 200 - - - -\n"));
    EXPECT_THAT(requests, Not(HasSubstr("/secret/")));
    EXPECT_THAT(RulesInForce(crawl), ElementsAre("/secret/"));
    EXPECT_EQ(crawl.Row(site.Url("secret/s.html")), "no row");
  }
}

// A rule that the robots table holds from before rules were decoded keeps out the pages that it kept out,
// until the site's robots.txt is read again.
TEST(Robots, AStoredRuleWithAnEscapeStillKeepsItsPagesOut) {
  Site site;
  site.Put("robots.txt", "User-agent: *\nDisallow: /%7Ejoe/\n");
  site.Put("index.html", Html("bilberry"));
  site.Put("~joe/a.html", Html("secret"));
  Crawl crawl(site.ServerLine());
  crawl.Run();
  // As the build before this change stored the rule: as it is written.
  crawl.database.Query("UPDATE robots SET path='/%7Ejoe/'");
  ASSERT_EQ(KvsReadRobotRules(crawl.engine.worker), kDone);
  const size_t seen = site.server.AccessLog().size();
  ASSERT_EQ(AddURL(crawl.engine.worker, site.Url("%7Ejoe/a.html"), 0, 0, "", ""), kDone);
  crawl.Run();
  EXPECT_EQ(site.server.AccessLog().substr(seen), "");
  EXPECT_THAT(crawl.Find("secret"), IsEmpty());
}

// A site that only a pattern takes has its robots.txt read under the entry of a page of the site, with that
// entry's own login and tag, before that page; so it is when the last entry, which takes every URL that no
// other does, would take the file.
TEST(Robots, AreReadUnderAnEntryOfAnyKindThatTakesAPageOfTheSite) {
  Site site;
  const std::string other = KvsFormat("http://localhost:%d/", site.server.port());
  site.Put("robots.txt", "User-agent: *\nDisallow: /private/\n");
  site.Put("f/index.html", Html(Link(other + "open/a.html") + Link(other + "private/secret.html")));
  site.Put("open/a.html", Html("open"));
  site.Put("private/secret.html", Html("secret"));
  const std::string entries[] = {
      "Realm " + other + "private/*",
      "Server regex ^" + other + "private/",
      "Server string " + other + "private/*",
      // The first page of the site is under an entry that does not obey robots.txt.
      "Robots no\nTag t0\nRealm " + other + "open/*\nRobots yes\nTag t2\nRealm " + other + "private/*",
      // The first page of the site is under the last entry, which has another tag and no login.
      "Realm " + other + "private/*\nTag t3\nDeleteNoServer no",
  };
  for (const std::string& entry : entries) {
    SCOPED_TRACE(entry);
    Crawl crawl("AuthBasic u:p\nTag t1\nServer " + site.Url("f/") + "\nAuthBasic v:q\nTag t2\n" + entry +
                '\n');
    const size_t seen = site.server.AccessLog().size();
    crawl.Run();
    EXPECT_EQ(crawl.Row(other + "robots.txt", "status,tag"), "200 t2");
    EXPECT_EQ(crawl.Row(other + "private/secret.html"), "no row");
    EXPECT_THAT(crawl.Find("secret"), IsEmpty());
    // The robots.txt of the Server's site goes out with u:p, that of the other site with v:q.
    const std::string requests = site.server.AccessLog().substr(seen);
    EXPECT_THAT(requests, HasSubstr("GET /robots.txt 200 Basic djpx - - -\n"));
    EXPECT_THAT(requests, Not(HasSubstr("/private/")));
  }
}

TEST(Robots, AreReadWhateverTheFiltersSay) {
  Site site;
  site.Put("robots.txt", "User-agent: *\nDisallow: /private/\n");
  site.Put("index.html", Html(Link("private/p.html")));
  site.Put("private/p.html", Html("secret"));
  Crawl crawl("UrlWeight 1\nAllow */ *.html\nDisallow *\n" + site.ServerLine());
  crawl.Run();
  EXPECT_EQ(site.server.AccessLog(), "GET /robots.txt 200 - - - -\nGET / 200 - - - -\n");
  EXPECT_THAT(RulesInForce(crawl), ElementsAre("/private/"));
  EXPECT_EQ(crawl.Row(site.Url("private/p.html")), "no row");
  EXPECT_THAT(crawl.Find("robots"), IsEmpty());  // Filters choose what is indexed.
}

// An http URL on the port of an https site asks for a robots.txt that is answered 400.
TEST(Robots, OfAnHttpsSiteAreKeptApartFromThoseOfTheHttpSite) {
  const TestAuthority authority;
  const TempDir root;
  const Nginx server(root.path(), authority.ServerSettings("IP:127.0.0.1"), "ssl");
  const std::string host = KvsFormat("127.0.0.1:%d", server.port());
  root.Write("robots.txt", "User-agent: *\nDisallow: /private/\n");
  root.Write("index.html", Html(Link("http://" + host + "/x.html") + Link("b.html")));
  root.Write("b.html", Html(Link("private/p.html")));
  root.Write("private/p.html", Html("secret"));
  Crawl crawl("Server https://" + host + "/\nRealm http://" + host + "/*\n");
  crawl.Run();

  EXPECT_EQ(crawl.Row("http://" + host + "/robots.txt"), "400");
  EXPECT_EQ(crawl.Row("https://" + host + "/private/p.html"), "no row");
  EXPECT_THAT(server.AccessLog(), Not(HasSubstr("/private/")));
  EXPECT_THAT(RulesInForce(crawl), ElementsAre("/private/"));
  EXPECT_THAT(crawl.database.Lines("SELECT hostinfo FROM robots"), ElementsAre("https://" + host));
}

// FTP sites obey the rules of the web site of their host and port, and have none of their own.
TEST(Robots, AreNotReadFromAnFtpSite) {
  const FtpServer server(FtpProgram::kPyftpdlib);
  server.files().Write("robots.txt", "User-agent: *\nDisallow: /\n");
  server.files().Write("a.txt", "walrus");
  Crawl crawl("AddType text/plain *.txt\nServer " + server.Url());
  crawl.Run();
  crawl.Revisit();
  EXPECT_THAT(RulesInForce(crawl), IsEmpty());
  EXPECT_THAT(crawl.Find("walrus"), ElementsAre(server.Url("a.txt")));
}

// One worker reads the rules of a host before any other page of it, in every order of selection, when a
// redirect or a link leads there first.
TEST(Robots, OfAHostThatARedirectOrALinkLeadsToAreReadFirst) {
  Site site("location = /go { return 302 http://localhost:$server_port/private/x; }");
  const std::string other = KvsFormat("http://localhost:%d/", site.server.port());
  site.Put("robots.txt", "User-agent: *\nDisallow: /private/\n");
  const struct {
    const char* name;
    std::string settings, link;
  } cases[] = {
      {"redirect", "Realm " + other + "*\n", "/go"},
      {"redirect under Follow world", "Follow world\n", "/go"},
      {"link", "Realm " + other + "*\n", other + "private/vialink"},
  };
  const std::pair<const char*, int> orders[] = {{"", 0},
                                                {"", kFlagOrderByTime},
                                                {"", kFlagOrderByHops},
                                                {"", kFlagOrderByTime | kFlagOrderByHops},
                                                {"UseCRC32UrlId yes\n", 0}};
  for (const auto& c : cases) {
    for (const auto& [ids, flags] : orders) {
      SCOPED_TRACE(c.name + KvsFormat(", %sflags %d", ids, flags));
      site.Put("index.html", Html(Link(c.link)));
      Crawl crawl(ids + site.ServerLine() + c.settings);
      crawl.Run(flags);
      EXPECT_EQ(crawl.Row(other + "robots.txt"), "200");
      EXPECT_THAT(crawl.database.Lines("SELECT url FROM url WHERE url LIKE '%/private/%'"), IsEmpty());
      EXPECT_THAT(crawl.engine.Log(), HasSubstr("Deleting URL: robots.txt: '/private/'"));
      EXPECT_THAT(site.server.AccessLog(), Not(HasSubstr("/private/")));
    }
  }
}

// Each of these files keeps this robot out of /private/: the forms that were always read, and those that the
// norm allows beside them.
TEST(Robots, AreReadInEveryFormThatTheNormAllows) {
  Site site;
  site.Put("index.html", Html("quince " + Link("private/p.html")));
  site.Put("private/p.html", Html("secret"));
  const struct {
    const char* form;
    std::string text;
  } cases[] = {
      {"any robot", "User-agent: *\nDisallow: /private/\n"},
      {"the name as written", "User-agent: Korvis\nDisallow: /private/\n"},
      {"within a longer name", "User-agent: Korvis/2\nDisallow: /private/\n"},
      {"no blank behind the colon", "User-agent: *\nDisallow:/private/\n"},
      {"the name in small letters", "User-agent: korvis\nDisallow: /private/\n"},
      {"the name in capitals", "User-agent: KORVIS\nDisallow: /private/\n"},
      {"blanks in front of the fields", "  User-agent: *\n  Disallow: /private/\n"},
      {"a blank in front of the colon", "User-agent: *\nDisallow : /private/\n"},
      {"a byte order mark", "\xEF\xBB\xBFUser-agent: *\nDisallow: /private/\n"},
      {"an escaped letter", "User-agent: *\nDisallow: /%70rivate/\n"},
  };
  for (const auto& [form, text] : cases) {
    SCOPED_TRACE(form);
    site.Put("robots.txt", text);
    const size_t seen = site.server.AccessLog().size();
    Crawl crawl(site.ServerLine());
    crawl.Run();
    EXPECT_EQ(site.server.AccessLog().substr(seen), "GET /robots.txt 200 - - - -\nGET / 200 - - - -\n");
    EXPECT_THAT(RulesInForce(crawl), ElementsAre("/private/"));
    EXPECT_THAT(crawl.Find("quince"), ElementsAre(site.Url()));
  }
}

// An escape of a plain character names the page that the character does, for the rules of robots.txt, the
// filters and the url table alike, whether a link, a redirect or a URL line writes it, or the rule itself.
TEST(Robots, KeepOutPagesWhoseNamesEscapePlainCharacters) {
  const TestAuthority authority;
  const std::string redirect =
      "location = /go { return 302 $scheme://$host:$server_port/%70rivate/r.html; }\n"
      "location = /go2 { return 302 $scheme://$host:$server_port/pub/%6Bept.html; }\n";
  for (const bool tls : {false, true}) {
    SCOPED_TRACE(tls ? "https" : "http");
    const TempDir root;
    const Nginx server(root.path(), redirect + (tls ? authority.ServerSettings("IP:127.0.0.1") : ""),
                       tls ? "ssl" : "");
    const std::string site = KvsFormat("%s://127.0.0.1:%d/", tls ? "https" : "http", server.port());
    root.Write("robots.txt",
               "User-agent: *\nAllow: /private/\nDisallow: /private/\nDisallow: /pub/nope\n"
               "Disallow: /%68idden/\nDisallow: /*.html$\n");  // Neither Allow nor a wildcard is read.
    root.Write("index.html",
               Html(Link("/%70rivate/q.html") + Link("pub/%6eope.html") + Link("%73ecret/s.html") +
                    Link("/hidden/h.html") + Link("/go") + Link("/go2") + Link("pub/kept.html") +
                    Link("pub/%6bept.html") + Link("pub/%6B%65pt.html") + Link("/%2e%2e/private/t.html")));
    for (const char* page : {"private/q.html", "private/r.html", "private/u.html", "private/t.html",
                             "pub/nope.html", "secret/s.html", "hidden/h.html"})
      root.Write(page, Html("secret"));
    root.Write("pub/kept.html", Html("kumquat"));
    Crawl crawl("Disallow */secret/*\nServer " + site + "\nURL " + site + "%70rivate/u.html\n");
    crawl.Run();

    const std::string log = server.AccessLog();
    for (const char* part : {"rivate", "nope", "ecret", "idden"}) EXPECT_THAT(log, Not(HasSubstr(part)));
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 5)
        << log;  // robots.txt, /, /go, /go2, /pub/kept.html
    EXPECT_THAT(log, HasSubstr("GET /pub/kept.html 200"));
    EXPECT_THAT(crawl.Find("kumquat"), ElementsAre(site + "pub/kept.html"));
    // An escaped dot segment stays as it is written, and is refused.
    EXPECT_THAT(crawl.database.Lines("SELECT url FROM url WHERE url LIKE '%\\%%'"),
                ElementsAre(site + "%2e%2e/private/t.html"));
    EXPECT_EQ(crawl.Row(site + "%2e%2e/private/t.html"), "403");
    EXPECT_THAT(RulesInForce(crawl), ElementsAre("/private/", "/pub/nope", "/hidden/", "/*.html$"));
  }
}

// A rule or a filter that kept a spelling out keeps it out now that plain escapes are decoded: in the query,
// where no dot segment is refused, "%2E" of a rule or a pattern must still take the longer names that it
// took, and a pattern "/%2E%2E/" the piece so written.
TEST(Robots, KeepOutInTheQueryWhatTheyKeptOutAsWritten) {
  const TempDir root;
  const Nginx server(root.path());
  const std::string site = KvsFormat("http://127.0.0.1:%d/", server.port());
  root.Write("robots.txt", "User-agent: *\nDisallow: /get.html?p=/%2E\n");
  root.Write("index.html",
             Html(Link("/get.html?p=/%2Eenv") + Link("/view.html?f=/%2E%2E/etc") + Link("/pub/kept.html")));
  for (const char* page : {"get.html", "view.html"}) root.Write(page, Html("secret"));
  root.Write("pub/kept.html", Html("kumquat"));
  Crawl crawl("Disallow */%2E%2E/*\nServer " + site + "\n");
  crawl.Run();

  const std::string log = server.AccessLog();
  EXPECT_THAT(log, HasSubstr("GET /pub/kept.html 200"));
  EXPECT_THAT(log, Not(HasSubstr("get.html"))) << log;
  EXPECT_THAT(log, Not(HasSubstr("view.html"))) << log;
  EXPECT_THAT(crawl.Find("secret"), IsEmpty());
}

// A row that was stored with an escaped plain character keeps that spelling, and is judged as it is decoded:
// by an entry that escapes the same character or spells it plainly, and by the filters and the rules.
TEST(Robots, KeepTheirHoldOnRowsStoredWithEscapes) {
  const TempDir root;
  const Nginx server(root.path());
  const std::string site = KvsFormat("http://127.0.0.1:%d/", server.port());
  root.Write("robots.txt", "User-agent: *\nDisallow: /hidden/\n");
  root.Write("pub/a.html", Html("apricot"));
  for (const char* page : {"private/q.html", "hidden/h.html"}) root.Write(page, Html("secret"));
  const struct {
    const char* entries;
    const char* kept;
  } cases[] = {
      {"Server %s%%70ub/\n", "%70ub/a.html"},
      {"Server %spub/\n", "%70ub/a.html"},
      {"Disallow */private/*\nServer %s\n", "pub/%61.html"},
  };
  for (const auto& [entries, kept] : cases) {
    SCOPED_TRACE(entries);
    const size_t seen = server.AccessLog().size();
    Crawl crawl(KvsFormat(entries, site.c_str()));
    crawl.database.Query("INSERT INTO url (url) VALUES ('" + site + kept + "'), ('" + site +
                         "%70rivate/q.html'), ('" + site + "%68idden/h.html')");
    crawl.Run();
    const std::string log = server.AccessLog().substr(seen);
    EXPECT_THAT(log, Not(HasSubstr("rivate")));
    EXPECT_THAT(log, Not(HasSubstr("idden")));
    EXPECT_THAT(log, HasSubstr("GET /" + std::string(kept) + " 200"));
    EXPECT_THAT(crawl.Find("apricot"), ElementsAre(site + kept));
  }
}

// A link whose escapes are decoded in more than one step still meets the rules and the filters in the one
// spelling that the server reads: "%7%3%30" is "%70" once the inner escapes are decoded, which is "p".
TEST(Robots, KeepOutALinkWhoseDecodingMakesAnEscapeOfAPlainCharacter) {
  Site site;
  Site mirror;
  for (Site* server : {&site, &mirror}) {
    server->Put("robots.txt", "User-agent: *\nDisallow: /private/\n");
    server->Put("private/q.html", Html("secret"));
  }
  site.Put("index.html", Html("rowan " + Link("/%7%3%3%30rivate/q.html")));
  mirror.Put("index.html", Html("rowan " + Link("/%7%3%3%30rivate/q.html")));
  for (const std::string& config : {std::string(), "Alias " + site.Url() + ' ' + mirror.Url() + '\n'}) {
    SCOPED_TRACE(config);
    const size_t seen = mirror.server.AccessLog().size();
    Crawl crawl("Disallow */private/*\n" + config + site.ServerLine());
    crawl.Run();
    EXPECT_THAT(site.server.AccessLog() + mirror.server.AccessLog().substr(seen),
                Not(HasSubstr("q.html 200")));
    EXPECT_THAT(crawl.Find("secret"), IsEmpty());
  }
}

TEST(Robots, TheFileOfAForeignSiteLeadsOnlyToAnotherOne) {
  CannedSite site;
  CannedSite foreign;
  CannedSite third;
  site.Set("/", Ok(Html(Link(foreign.Url("page")))));
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {Ok(Html("papaya " + Link(third.Url("page")))), {}},
      {Redirect(third.Url("page")), {}},
      {Redirect(third.Url("~user/robots.txt")), {}},
      {Redirect(third.Url("robots.txt")), {third.Url("robots.txt")}},
  };
  for (const auto& [answer, reached] : cases) {
    foreign.Set("/robots.txt", answer);
    Crawl crawl("Follow world\nMaxHops 1\nServer site " + site.Url() + "\nURL " + foreign.Url("robots.txt"));
    crawl.Run();
    EXPECT_EQ(crawl.database.Lines("SELECT url FROM url WHERE url LIKE '" + third.Url("%'")), reached)
        << answer;
    EXPECT_THAT(crawl.Find("papaya"), IsEmpty());
  }
}

}  // namespace
}  // namespace quorvant
