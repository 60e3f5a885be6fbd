// Directory trees, programs and the mirror, crawled and searched.
#include <gmock/gmock.h>
#include <sys/stat.h>

#include "tests/support/crawl.h"
#include "tests/support/nginx.h"

namespace quorvant {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

std::string MirrorIn(const TempDir& files) {
  return "MirrorRoot " + files / "bodies" + "\nMirrorHeadersRoot " + files / "headers" +
         "\nMirrorPeriod 1h\n";
}

TEST(FileSource, ATreeIsFoundAndNothingOutsideIt) {
  const TempDir files;
  files.Write("secret.txt", "aardvark");
  files.Write("tree/a b.txt", "aardvark");
  files.Write("tree/sub/page.html",
              "<body>aardvark <a href=../%2e%2e/secret.txt>up</a> <a href=deep>in</a></body>");
  files.Write("tree/sub/deep/last.txt", "aardvark");
  ASSERT_EQ(mkfifo((files / "tree/fifo.txt").c_str(), kFileMode), 0);
  const std::string tree = "file:" + files / "tree/";

  Crawl crawl("Clones no\nAddType text/plain *.txt\nAddType text/html *.html\nServer " + tree);
  crawl.Run();
  const auto found = ElementsAre(tree + "a%20b.txt", tree + "sub/deep/last.txt", tree + "sub/page.html");
  EXPECT_THAT(crawl.Find("aardvark"), found);
  EXPECT_EQ(crawl.Row(tree + "%2e%2e/secret.txt"), "403");
  EXPECT_EQ(crawl.Row(tree + "fifo.txt"), "403");
  EXPECT_EQ(crawl.Row(tree + "sub/deep"), "301");
  EXPECT_EQ(crawl.Row("file:" + files / ""), "no row");

  crawl.Revisit();
  EXPECT_EQ(crawl.Row(tree + "a%20b.txt"), "304");
  EXPECT_THAT(crawl.Find("aardvark"), found);
}

TEST(FileSource, NamesInAnotherCharsetOrWithControlBytesAreFetchedAsTheyAre) {
  const TempDir files;
  files.Write("tree/\xEA\xEE\xF2.txt", "aardvark");  // Cyrillic in windows-1251, other letters in koi8-r.
  files.Write("tree/tab\tbell\x07.txt", "badger");
  const std::string tree = "file:" + files / "tree/";
  Crawl crawl("LocalCharset koi8-r\nCharSet windows-1251\nAddType text/plain *.txt\nServer " + tree);
  crawl.Run();
  EXPECT_THAT(crawl.Find("aardvark"), ElementsAre(tree + "%EA%EE%F2.txt"));
  EXPECT_THAT(crawl.Find("badger"), ElementsAre(tree + "tab%09bell%07.txt"));
}

TEST(ProgramSource, ThePagesThatProgramsWriteAreFound) {
  const TempDir files;
  const std::string page =
      R"(printf 'Content-Type: text/html\n\n<body>%s <a href="page?badger"></a></body>' )";
  const std::string exec =
      "exec://" + files.WriteScript("e/page", "echo HTTP/1.0 200 OK\n" + page + "\"exec $1\"");
  const std::string cgi = "cgi://" + files.WriteScript("c/page", page + "\"cgi $QUERY_STRING\"");

  Crawl crawl("Server " + exec + "?aardvark\nServer " + cgi + "?aardvark\nURL " + cgi + "-missing");
  crawl.Run();
  EXPECT_THAT(crawl.Find("aardvark"), ElementsAre(cgi + "?aardvark", exec + "?aardvark"));
  EXPECT_THAT(crawl.Find("badger"), ElementsAre(cgi + "?badger", exec + "?badger"));
  EXPECT_EQ(crawl.Row(cgi + "-missing"), "404");
}

TEST(MirrorSource, ServesASecondIndexWithTheOriginStopped) {
  const TempDir files;
  files.Write("site/index.html",
              "<body>aardvark <a href=sub/a.html?q=/x></a><a href=checked.html></a></body>");
  files.Write("site/sub/a.html", "<body>aardvark badger</body>");
  files.Write("site/checked.html", "<body>capybara</body>");
  Nginx origin(files / "site");
  const std::string settings = MirrorIn(files) + "Server " + origin.Url();
  Crawl("CheckOnly */checked.html\n" + settings).Run();
  origin.Stop();

  Crawl offline(settings);
  offline.Run();
  EXPECT_THAT(offline.Find("aardvark"), ElementsAre(origin.Url(), origin.Url("/sub/a.html?q=/x")));
  // The answer to HEAD has not become an empty copy.
  EXPECT_EQ(offline.Row(origin.Url("/checked.html")), "503");
}

TEST(MirrorSource, EachQueryOfAProgramHasItsOwnCopy) {
  const TempDir files;
  const std::string cgi =
      "cgi:" + files.WriteScript("page", R"(printf 'Content-Type: text/plain\n\n%s' "$QUERY_STRING")");
  const std::string settings = MirrorIn(files) + "Server " + cgi + "?aardvark\n";
  Crawl(settings).Run();
  files.WriteScript("page", R"(printf 'Content-Type: text/plain\n\ncapybara')");

  Crawl second(settings + "URL " + cgi);
  second.Run();
  EXPECT_THAT(second.Find("aardvark"), ElementsAre(cgi + "?aardvark"));
  EXPECT_THAT(second.Find("capybara"), ElementsAre(cgi));
}

// A slash of the query, written as it is or escaped, and a name with no slash and no percent sign.
TEST(MirrorSource, UrlsThatDifferOnlyInHowASlashIsWrittenHaveCopiesOfTheirOwn) {
  const TempDir files;
  const std::string cgi = "cgi:" + files.WriteScript("gen", R"(case "$QUERY_STRING" in
    q=a/b) word=aardvark ;; q=a%2Fb) word=badger ;; *) word=capybara ;; esac
    printf 'Content-Type: text/plain\n\n%s' "$word")");
  const std::string urls = "Server " + cgi + "?q=a/b\nURL " + cgi + "?q=a%2Fb\nURL " + cgi + "?q=c\n";
  Crawl(MirrorIn(files) + "MirrorPeriod 0\n" + urls).Run();
  files.WriteScript("gen", R"(printf 'Content-Type: text/plain\n\ndingo')");

  Crawl second(MirrorIn(files) + urls);
  second.Run();
  EXPECT_THAT(second.Find("aardvark"), ElementsAre(cgi + "?q=a/b"));
  EXPECT_THAT(second.Find("badger"), ElementsAre(cgi + "?q=a%2Fb"));
  EXPECT_THAT(second.Find("capybara"), ElementsAre(cgi + "?q=c"));
  EXPECT_THAT(second.Find("dingo"), IsEmpty());
  EXPECT_THAT(KvsListDirectory(files / "bodies/cgi" + files.path()).value(),
              UnorderedElementsAre(".", "..", "gen?q=a%2Fb", "gen?q=a%252Fb", "gen?q=c"));
}

}  // namespace
}  // namespace quorvant
