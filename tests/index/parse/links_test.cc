/*
 * Follows links from the tags of a page to the queue and checks which are queued, under what
 * address, and what is logged for the rest. Most tests load settings into a Page, scan a small
 * text and compare the whole set of queued addresses, so an unexpected extra link fails too. One
 * table asks KvsMayQueueLink directly, without a page. An address is decoded, resolved against the
 * page or its base tag, and then held against server entries, robots rules and limits.
 */
#include "engine/index/parse/links.h"

#include "tests/index/parse/html_fixture.h"

namespace quorvant {
namespace {

using testing::HasSubstr;
using testing::IsEmpty;
using Urls = std::set<std::string>;

// Links may leave the site, and no robots.txt is queued beside them, so the expected sets hold
// just the links themselves.
constexpr std::string_view kWorld = "Robots no\nFollow world\nServer http://h/\n";

TEST(Links, AreResolvedAgainstTheDocument) {
  // Surplus .. steps stop at the root, and a bare fragment leads to the page's directory. Each
  // base tag is resolved against the document and not the base before it, so d/ followed by e/
  // gives /a/b/e/. A base that cannot hold links, such as mailto, is passed over. Links are still
  // taken inside noindex, but not after a nofollow.
  const std::pair<const char*, const char*> cases[] = {
      {"<a href='./x?a=1&amp;b#c'>", "http://h/a/b/x?a=1&b"},
      {"<img src=../img/x.png>", "http://h/a/img/x.png"},
      {"<link href=../../../../x>", "http://h/x"},
      {"<frame src=/x>", "http://h/x"},
      {"<area href=#top>", "http://h/a/b/"},
      {"<meta http-equiv=Refresh content='0; url=next'>", "http://h/a/b/next"},
      {"<noindex><a href='ftp://f/x;type=i'>", "ftp://f/x"},
      {"<base href=https://o/d/e><a href=x>", "https://o/d/x"},
      {"<base href=/d/><a href=x>", "http://h/d/x"},
      {"<base href=d/><base href=e/><a href=x>", "http://h/a/b/e/x"},
      {"<base href=//o/d/><a href=/x>", "http://o/x"},
      {"<base href=mailto:a><a href=x>", "http://h/a/b/x"},
      {"<a href=x><meta name=robots content=nofollow><a href=y>", "http://h/a/b/x"},
  };
  for (const auto& [html, url] : cases) {
    Page page("Follow world\nServer http://h/\nRobots no\nRealm *\n");
    EXPECT_EQ(page.Scan(html).Links(), Urls{url}) << html;
  }
}

TEST(Links, AreDecodedBeforeTheyAreSplit) {
  // An escaped slash, hash or question mark acts as the plain character would, because decoding
  // comes first. Decoding happens once only, so &amp;amp; ends up as &amp; and not as a bare
  // ampersand.
  const std::pair<const char*, const char*> cases[] = {
      {"<a href='/p?a=1&#38;b=2'>", "http://h/p?a=1&b=2"},
      {"<a href=/x&#47;y>", "http://h/x/y"},
      {"<a href=/x&#35;y>", "http://h/x"},
      {"<a href='&#63;q'>", "http://h/a/b/?q"},
      {"<a href='x&amp;amp;y'>", "http://h/a/b/x&amp;y"},
      {"<base href='/d&#47;e/'><a href=x>", "http://h/d/e/x"},
  };
  for (const auto& [html, url] : cases) EXPECT_EQ(Page(kWorld).Scan(html).Links(), Urls{url}) << html;
}

TEST(Links, TakeAHostOnlyFromADocumentOfTheirOwnScheme) {
  // A link without a scheme takes that of the base tag, if there is one, and otherwise that of the
  // page. A news link without a host can borrow one only from a news page; from a web page it
  // gives no link, which a null url stands for here.
  const struct {
    const char *document, *html, *url;
  } cases[] = {
      {"http://h/a/page.html", "<a href=//o/x.js>", "http://o/x.js"},
      {"https://h/a/page.html", "<a href='//o:8&#48;/x?y'>", "https://o:80/x?y"},
      {"http://h/a/page.html", "<base href=https://b/d/><a href=//o/x>", "https://o/x"},
      {"http://h/a/page.html", "<a href=news://n/comp.lang.c>", "news://n/comp.lang.c"},
      {"news://n/group", "<a href=news:comp.lang.c>", "news://n/comp.lang.c"},
      {"http://h/a/page.html", "<a href=news:comp.lang.c>", nullptr},
      {"http://h/a/page.html", "<a href=nntp:comp.lang.c>", nullptr},
      {"http://h/a/page.html", "<base href=news:x><a href=y>", "http://h/a/y"},
      {"file:/d/page.html", "<a href=//o/x>", "file://o/x"},
  };
  for (const auto& c : cases) {
    Page page(kWorld, c.document);
    EXPECT_EQ(page.Scan(c.html).Links(), c.url ? Urls{c.url} : Urls{}) << c.document << ' ' << c.html;
  }
  Page page(kWorld);
  page.Scan("<a href=news:comp.lang.c>");
  EXPECT_THAT(page.Log(), HasSubstr("Error in URL: 'news:comp.lang.c'"));
}

TEST(Links, CarryTheirOwnServersSettingsAndBringItsRobotsFile) {
  // Settings stay in force for the server lines below them, so the tag and category given under
  // the first entry are expected for the others as well.
  Page page("Server http://h/\nTag t\nCategory 01\nServer http://o/\nRobots no\nServer http://bare/\n");
  // Cleared first, so that the check at the end proves that queueing sets it.
  page.config.have_targets = false;
  page.Scan("<a href=http://o/x><a href=http://bare/><a href=http://o/robots.txt>");
  using testing::FieldsAre;
  // The numbers are the page's id, 7, and its 2 hops plus one. The robots.txt was linked like the
  // rest, but it is queued with zero for both.
  EXPECT_THAT(page.config.hrefs,
              testing::ElementsAre(FieldsAre("http://o/robots.txt", 0, 0, false, "t", "01"),
                                   FieldsAre("http://o/x", 7, 3, false, "t", "01"),
                                   FieldsAre("http://bare/", 7, 3, false, "t", "01")));
  EXPECT_TRUE(page.config.have_targets);
}

// That of a site that the link names, or that a base tag leads to, and only of a site of the web.
TEST(Links, BringTheRobotsFileOfTheWebSiteTheyLeadTo) {
  // A link that names its host brings the robots.txt even for the page's own site, while a
  // relative one does so only if a base tag has led to another site. Scheme and port carry over as
  // written.
  const std::pair<const char*, Urls> cases[] = {
      {"<a href=https://o:8443/x>", {"https://o:8443/x", "https://o:8443/robots.txt"}},
      {"<a href=HTTPS://o/x>", {"HTTPS://o/x", "HTTPS://o/robots.txt"}},
      {"<a href=http://h/y>", {"http://h/y", "http://h/robots.txt"}},
      {"<a href=y>", {"http://h/a/b/y"}},
      {"<base href=https://o/d/><a href=x>", {"https://o/d/x", "https://o/robots.txt"}},
      {"<base href=/d/><a href=x>", {"http://h/d/x"}},
      {"<a href=ftp://f/x>", {"ftp://f/x"}},
      {"<a href=news://n/group>", {"news://n/group"}},
  };
  for (const auto& [html, urls] : cases) {
    EXPECT_EQ(Page("Follow world\nServer http://h/\n").Scan(html).Links(), urls) << html;
  }
}

// The robots.txt of a link is that of the site where it is fetched, and a link that finds no host name
// anywhere is no link, whatever port or login it carries.
TEST(Links, WithAnEmptyHostTakeTheSiteOfTheirDocument) {
  const struct {
    const char *document, *html;
    Urls urls;
  } cases[] = {
      {"http://h/a/page.html", "<a href=///x1>", {"http://h/x1", "http://h/robots.txt"}},
      {"http://h/a/page.html", "<a href=http:///x2>", {"http://h/x2", "http://h/robots.txt"}},
      {"http:///a/page.html", "<a href=x>", {}},
      {"http:///a/page.html", "<a href=http:///x>", {}},
      {"http://h/a/page.html", "<a href=http://:43801/x8.html>", {}},
      {"http://h/a/page.html", "<a href=//:43801/x9.html>", {}},
      {"http://h/a/page.html", "<a href=http://@/x10.html>", {}},
      {"http://h/a/page.html", "<a href=https://u:p@:443/x11.html>", {}},
      {"http://:43801/a/page.html", "<a href=x12.html>", {}},
      {"http://h/a/page.html", "<a href=ftp://@:21/x13>", {}},
  };
  for (const auto& c : cases) {
    // The realm accepts every address, so a missing link can only be due to its missing host.
    Page page("Robots yes\nFollow world\nRealm *\n", c.document);
    EXPECT_EQ(page.Scan(c.html).Links(), c.urls) << c.document << ' ' << c.html;
    // An empty text is found in any log, so the rows that expect links check nothing here.
    EXPECT_THAT(page.Log(), HasSubstr(c.urls.empty() ? "Error in URL: '" : "")) << c.html;
  }
}

TEST(Links, ARefusalIsLoggedWithItsReason) {
  const struct {
    std::string settings, link, log;
  } cases[] = {
      {"MaxHops 2\n", "x", "Skip \"x\" : too many hops: 2"},
      {"", std::string(127, 'x'), "URL too long: 'xxx"},
      {"", "javascript:x", "Error in URL: 'javascript:x'"},
      {"", "x&#0;y", "Error in URL: 'x&#0;y'"},
      {"Disallow *.gif\n", "x.gif", "\"x.gif\": Disallow"},
      {"", "http://o/", "Skip \"http://o/\" : no Server"},
      {"", "/private/x", "Skip '/private/x' : robots.txt '/private'\nFull URL \"http://h/private/x\""},
      {"DeleteNoServer no\nServer http://o/\n", "http://o/", ""},
      {"DeleteNoServer no\nServer https://h/\n", "https://h/", ""},
      {"Follow page\nServer http://h/a/b/page.html\nFollow path\n", "/x", ""},
  };
  for (const auto& c : cases) {
    // The settings come first because they apply to the server line that follows them.
    Page page(c.settings + "Server http://h/\n");
    // This rule is present in every row but fits only the link under /private.
    page.config.robots.push_back({"h", "/private"});
    EXPECT_THAT(page.Scan("<a href=" + c.link + ">").Links(), IsEmpty()) << c.settings << c.link;
    EXPECT_THAT(page.Log(), HasSubstr(c.log));
  }
}

TEST(Links, ABaseTagCountsOnlyWhereLinksMayLeaveTheSite) {
  // Both sites have entries, so the base tag is ignored solely because links may not leave the
  // site here.
  Page page("DeleteNoServer no\nServer http://h/\nServer http://o/\n");
  EXPECT_EQ(page.Scan("<base href=http://o/><a href=x>").Links(), Urls{"http://h/a/b/x"});
}

TEST(Links, APageCannotReachIntoThisMachine) {
  // Capitals in the scheme and a base tag that leads to a local directory make no difference.
  for (const char* html :
       {"<a href=file:/etc/passwd>", "<a href=EXEC:/bin/sh>", "<a href=cgi:/bin/sh>", "<a href=htdb:/x>",
        "<base href=file:/etc/><a href=passwd>", "<a href=file:/pub/../etc/passwd>"}) {
    EXPECT_THAT(Page(kWorld).Scan(html).Links(), IsEmpty()) << html;
  }

  // A realm that matches everything does not count as naming a local scheme, and neither does one
  // that names it only to exclude addresses. A page that is itself a local file may lead to other
  // files, but not to programs. Targets are judged in decoded form: the fifth character of the
  // second one is part of a spelled-out file scheme, and the escaped dots of the last one lead out
  // of /pub/.
  const struct {
    const char *entry, *referrer, *target;
    bool allowed;
  } cases[] = {
      {"Realm *", "http://h/", "file:/etc/passwd", false},
      {"Realm *", "http://h/", "&#102;i\tle:/etc/passwd", false},
      {"Realm *.cgi", "http://h/", "cgi:/a.cgi", false},
      {"Realm NoMatch file:/secret/*", "http://h/", "file:/etc/passwd", false},
      {"Realm *", "file:/pub/", "exec:/bin/sh", false},
      {"Realm *", "FILE:/pub/", "file:/other", true},
      {"Realm *", "file:/pub/", "ftp://f/", true},
      {"Realm Regex ^(htdb|file):/pub/", "http://h/", "file:/pub/a", true},
      {"Server file:/pub/", "http://h/", "file:/pub/a", true},
      {"Server file:/pub/", "http://h/", "file:/pub/&#46;&#46;/etc/passwd", false},
  };
  for (const auto& c : cases) {
    const TestEngine engine(std::string(c.entry) + '\n');
    KvsUrl referrer;
    KvsSplitUrl(referrer, c.referrer);
    EXPECT_EQ(KvsMayQueueLink(engine.config, referrer, c.target), c.allowed) << c.entry << ", " << c.target;
  }
}

// From a web page, a local file or program is queued only where a server entry names its scheme.
TEST(Links, OfAWebPageReachALocalSchemeOnlyWhereAServerEntryNamesIt) {
  // The exec and cgi forms without a host fail as addresses even where an entry names them. With a
  // host, exec passes under its own entry, and under the general realm it is refused for want of a
  // server.
  const struct {
    const char *entry, *link, *url, *log;
  } cases[] = {
      {"Server file:/pub/", "file:/pub/a", "file:/pub/a", ""},
      {"Server htdb:/pub/", "htdb:/pub/a", "htdb:/pub/a", ""},
      {"Server exec:/pub/", "exec:/pub/a", nullptr, "Error in URL: 'exec:/pub/a'"},
      {"Server cgi:/pub/", "cgi:/pub/a", nullptr, "Error in URL: 'cgi:/pub/a'"},
      {"Realm Regex ^exec:", "exec:/pub/a", nullptr, "Error in URL: 'exec:/pub/a'"},
      {"Server exec://h/", "exec://h/a", "exec://h/a", ""},
      {"Realm *", "exec://h/a", nullptr, "Skip \"exec://h/a\" : no Server"},
  };
  for (const auto& c : cases) {
    Page page(std::string(kWorld) + c.entry + '\n');
    EXPECT_EQ(page.Scan("<a href=" + std::string(c.link) + ">").Links(), c.url ? Urls{c.url} : Urls{})
        << c.entry;
    EXPECT_THAT(page.Log(), HasSubstr(c.log)) << c.entry;
  }
}

TEST(Links, ThoseOfAForeignRobotsFileAreNotFollowed) {
  const char* html = "<meta name=robots content=follow><a href=x>";
  // The host has no server entry. That alone does not stop an ordinary page from being followed,
  // as the next check shows, but it does stop a robots.txt, even one that holds a tag asking for
  // it.
  EXPECT_THAT(Page(kWorld, "http://o/robots.txt").Scan(html).Links(), IsEmpty());
  EXPECT_EQ(Page(kWorld, "http://o/page").Scan(html).Links(), Urls{"http://o/x"});
}

}  // namespace
}  // namespace quorvant
