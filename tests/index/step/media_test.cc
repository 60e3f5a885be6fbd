#include <gmock/gmock.h>

#include "engine/core/base/text.h"
#include "engine/engine.h"
#include "engine/index/fetch/mirror.h"
#include "tests/index/step/sites.h"

namespace quorvant {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

/// The Range field of each request for `name`, "-" where it had none.
std::vector<std::string> RangesAsked(const Site& site, const std::string& name) {
  std::vector<std::string> ranges;
  const std::string log = site.server.AccessLog();
  std::string_view rest = log;
  while (const auto line = KvsNextLine(rest)) {
    if (line->starts_with("GET /" + name + ' ')) ranges.emplace_back(line->substr(line->rfind(' ') + 1));
  }
  return ranges;
}

TEST(Mp3, FilesAreIndexedByTheirTagsWithoutBeingDownloaded) {
  Site site("location /whole { max_ranges 0; }");
  Shell("cd " + site.root.path() +
        " && head -c 200000 /dev/zero | lame --quiet -r -s 44.1 - bare.mp3"
        " && cp bare.mp3 one.mp3 && id3v2 -1 -t Sunrise -a Larks -A Morning -y 1999 one.mp3"
        " && cp bare.mp3 two.mp3 && id3v2 -2 -t Sunset -a Owls -A Evening two.mp3 && cp two.mp3 whole.mp3");
  site.Put("notes.txt", std::string(300, ' ') + "lyrics");
  site.Put("index.html", Html(Link("one.mp3") + Link("two.mp3") + Link("bare.mp3") + Link("whole.mp3") +
                              Link("notes.txt") + Link("missing.mp3")));
  const TempDir mirror;
  Crawl crawl("CheckMp3Tag yes\nMirrorRoot " + mirror.path() + '\n' + site.ServerLine());
  crawl.Run();

  EXPECT_THAT(crawl.Find("larks morning 1999"), ElementsAre(site.Url("one.mp3")));
  EXPECT_THAT(crawl.Find("owls evening"), ElementsAre(site.Url("two.mp3")));
  EXPECT_THAT(crawl.Find("lyrics"), ElementsAre(site.Url("notes.txt")));
  EXPECT_EQ(crawl.Row(site.Url("two.mp3"), "status,title,content_type,docsize"),
            "206 Sunset audio/mpeg " + std::to_string(site.root.Read("two.mp3").size()));
  EXPECT_THAT(RangesAsked(site, "two.mp3"), ElementsAre("bytes=0-256"));
  EXPECT_THAT(RangesAsked(site, "one.mp3"), ElementsAre("bytes=0-256", "bytes=-128"));
  EXPECT_THAT(RangesAsked(site, "bare.mp3"), ElementsAre("bytes=0-256", "bytes=-128"));
  EXPECT_THAT(RangesAsked(site, "notes.txt"), ElementsAre("bytes=0-256", "-"));
  EXPECT_THAT(RangesAsked(site, "whole.mp3"), ElementsAre("bytes=0-256", "-"));
  EXPECT_THAT(RangesAsked(site, "missing.mp3"), ElementsAre("bytes=0-256"));
  EXPECT_THAT(RangesAsked(site, ""), ElementsAre("-"));
  const std::string copies = mirror / KvsFormat("http/127.0.0.1:%d/", site.server.port());
  EXPECT_TRUE(std::filesystem::exists(copies + "whole.mp3"));
  EXPECT_FALSE(std::filesystem::exists(copies + "two.mp3"));

  Crawl tags_only("CheckMp3Tag yes\nIndexMP3TagOnly yes\n" + site.ServerLine());
  tags_only.Run();
  EXPECT_THAT(tags_only.Find("owls"), ElementsAre(site.Url("two.mp3")));
  EXPECT_THAT(tags_only.Find("lyrics"), IsEmpty());
  EXPECT_THAT(tags_only.Find("link"), IsEmpty());
}

TEST(Mp3, AHeaderWithBareLineFeedsSurvivesTheProbe) {
  CannedSite site;
  std::string tag = "TAGNocturne";
  tag.resize(128);
  site.Set("/a.mp3", "HTTP/1.0 206 Part\nContent-Range: bytes 0-127/900\nContent-Type: audio/mpeg\n\n" + tag);
  Crawl crawl("Robots no\nCheckMp3Tag yes\nServer " + site.Url("a.mp3"));
  crawl.Run();
  EXPECT_EQ(crawl.Row(site.Url("a.mp3"), "title,content_type,docsize"), "Nocturne audio/mpeg 900");
}

TEST(Mirror, ServesWithTheOriginStoppedAndIsNotEmptiedByAHeadRequest) {
  Site site;
  site.Put("index.html", Html("lychee"));
  const TempDir mirror;
  const std::string roots =
      "Robots no\nMirrorRoot " + (mirror / "d") + "\nMirrorHeadersRoot " + (mirror / "h") + '\n';
  Crawl(roots + site.ServerLine()).Run();
  Crawl(roots + "CheckOnly *\n" + site.ServerLine()).Run();
  site.server.Stop();

  Crawl crawl(roots + "MirrorPeriod 1h\n" + site.ServerLine());
  crawl.Run();
  EXPECT_THAT(crawl.Find("lychee"), ElementsAre(site.Url()));
  EXPECT_THAT(crawl.engine.Log(), HasSubstr(site.Url() + " has been taken from mirror"));
}

// Two ports of one host are two sites, whose copies lie apart.
TEST(Mirror, KeepsTwoSitesOnTwoPortsOfAHostApart) {
  Site first;
  Site second;
  first.Put("robots.txt", "User-agent: *\nDisallow: /one/\n");
  second.Put("robots.txt", "User-agent: *\nDisallow: /two/\n");
  first.Put("index.html", Html("lychee " + Link("a.html")));
  second.Put("index.html", Html("rambutan " + Link("a.html")));
  first.Put("a.html", Html("longan"));
  second.Put("a.html", Html("durian"));
  const TempDir mirror;
  Crawl crawl("MirrorPeriod 1d\nMirrorRoot " + (mirror / "d") + "\nMirrorHeadersRoot " + (mirror / "h") +
              '\n' + first.ServerLine() + second.ServerLine());
  crawl.Run();
  crawl.Revisit();

  const std::string requests = "GET /robots.txt 200 - - - -\nGET / 200 - - - -\nGET /a.html 200 - - - -\n";
  EXPECT_EQ(first.server.AccessLog(), requests);
  EXPECT_EQ(second.server.AccessLog(), requests);
  EXPECT_THAT(crawl.Find("lychee"), ElementsAre(first.Url()));
  EXPECT_THAT(crawl.Find("rambutan"), ElementsAre(second.Url()));
  EXPECT_THAT(crawl.Find("longan"), ElementsAre(first.Url("a.html")));
  EXPECT_THAT(crawl.Find("durian"), ElementsAre(second.Url("a.html")));
  const std::string host = KvsFormat("127.0.0.1:%d", first.server.port());
  EXPECT_THAT(crawl.database.Lines("SELECT concat(hostinfo,' ',path) FROM robots ORDER BY path"),
              ElementsAre(host + " /one/", KvsFormat("127.0.0.1:%d /two/", second.server.port())));
  EXPECT_EQ(mirror.Read("d/http/" + host + "/a.html"), first.root.Read("a.html"));
  EXPECT_EQ(mirror.Read("h/http/" + host + "/a.html.header").substr(0, 15), "HTTP/1.1 200 OK");
}

TEST(Mirror, ServesNoCopyOfAUrlThatLeadsOutOfItsPath) {
  Site site;
  const std::string trap = site.Url("pub/%2e%2e/private/s.html");
  site.Put("pub/index.html", Html(Link(trap)));
  const TempDir mirror;
  Crawl crawl("Robots no\nMirrorPeriod 1h\nMirrorRoot " + (mirror / "d") + "\nMirrorHeadersRoot " +
              (mirror / "h") + "\nServer " + site.Url("pub/"));
  // A copy that an earlier run kept.
  KvsUrl url;
  ASSERT_EQ(KvsSplitUrl(url, trap), kUrlParsed);
  std::string message;
  ASSERT_EQ(KvsWriteMirror(crawl.engine.config.servers.front(), url,
                           "HTTP/1.0 200 OK\r\nContent-Type: text/html", Html("kraken"), message),
            0)
      << message;
  crawl.Run();
  EXPECT_EQ(crawl.Row(trap), "403");
  EXPECT_THAT(crawl.Find("kraken"), IsEmpty());
}

/// A whole PDF file of one page that shows `text`.
std::string Pdf(const std::string& text) {
  const std::string drawing = "BT /F 12 Tf 72 720 Td (" + text + ") Tj ET";
  const std::string objects[] = {
      "<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R/Resources<</Font<</F 5 0 R>>>>>>",
      KvsFormat("<</Length %zu>>\nstream\n%s\nendstream", drawing.size(), drawing.c_str()),
      "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>"};
  std::string file = "%PDF-1.4\n";
  std::string offsets = "xref\n0 6\n0000000000 65535 f \n";
  int number = 0;
  for (const std::string& object : objects) {
    offsets += KvsFormat("%010zu 00000 n \n", file.size());
    file += KvsFormat("%d 0 obj\n%s\nendobj\n", ++number, object.c_str());
  }
  return file + offsets +
         KvsFormat("trailer\n<</Size 6/Root 1 0 R>>\nstartxref\n%zu\n%%%%EOF\n", file.size());
}

TEST(Converter, APdfIsFoundWhicheverWayItTravels) {
  Site site;
  site.Put("paper.pdf", Pdf("Pomegranate harvest"));
  for (const char* parser : {"text/plain 'pdftotext - -'", "text/plain 'pdftotext $1 -'",
                             "text/html 'pdftotext -htmlmeta $1 $2'", "text/plain 'pdftotext - $2'"}) {
    Crawl crawl(KvsFormat("Robots no\nMime application/pdf %s\nServer ", parser) + site.Url("paper.pdf"));
    crawl.Run();
    EXPECT_THAT(crawl.Find("pomegranate harvest"), ElementsAre(site.Url("paper.pdf"))) << parser;
    EXPECT_THAT(crawl.Find("helvetica"), IsEmpty());
    EXPECT_EQ(crawl.Row(site.Url("paper.pdf"), "content_type"), "application/pdf");
  }
}

TEST(Converter, ItsWholeOutputDecidesWhetherADocumentChanged) {
  CannedSite site;
  Crawl crawl(
      "Robots no\nLocalCharset koi8-r\nMime x/y 'text/plain; charset=cp866' 'printf \"preface \"; cat'\n" +
      site.ServerLine());
  for (const auto& [sent, stored] : {std::pair("\xa0", "preface \xc1"), std::pair("\xa1", "preface \xc2")}) {
    site.Set("/", Ok(sent, "x/y"));
    crawl.Revisit();
    EXPECT_EQ(crawl.Row(site.Url(), "txt"), stored);
  }
}

TEST(Converter, AFailedRunLeavesTheBodyAsReceived) {
  CannedSite site;
  site.Set("/", Ok(Html("durian")));
  Crawl crawl("Robots no\nMime text/html text/plain 'true $1 $2'\n" + site.ServerLine());
  crawl.Run();
  EXPECT_THAT(crawl.Find("durian"), ElementsAre(site.Url()));
  EXPECT_THAT(crawl.Find("body"), IsEmpty());
}

}  // namespace
}  // namespace quorvant
