#include "engine/index/parse/robots_text.h"

#include <gmock/gmock.h>

#include "engine/core/url/href_list.h"
#include "engine/core/url/robot_rules.h"

#include "tests/support/engine_fixture.h"
#include "tests/support/mariadb.h"

namespace quorvant {
namespace {

TEST(RobotsText, ListsThePathsOfTheRecordsThatAddressUs) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"User-agent: *\r\nDisallow: /cgi-bin/\r\n\r\nAllow: /x\rdisallow:\t/tmp#why", {"/cgi-bin/", "/tmp"}},
      {"User-agent: *\nDisallow:\nDisallow\nDisallow: # /x\n#Disallow: /x\nDisallow: /a b", {"/a"}},
      {"Disallow: /x\nUser-agent: korvi\nDisallow: /\nUSER-AGENT: SomeKorvisClone\nDisallow: /a", {"/a"}},
      {"User-agent: Korvis\n# and\nUser-agent: Other\nDisallow: /a\nUser-agent: Other\nDisallow: /", {"/a"}},
      {"User-agent: *\nCrawl-delay: 5\nUser-agent: Other\nDisallow: /", {}},
  };
  for (const auto& [text, paths] : cases) EXPECT_EQ(KvsListDisallowedPaths(text), paths) << text;
}

// Forms that the norm allows, beside those that were always read, each meant to keep this robot out of /p/.
TEST(RobotsText, ReadsEveryFormOfARecordForUs) {
  const char* const forms[] = {
      "User-agent: *\nDisallow: /p/",
      "User-agent: Korvis\nDisallow: /p/",
      "User-agent: korvis\nDisallow: /p/",
      "User-agent: KORVIS/1.0\nDisallow: /p/",
      "User-agent: Other\nUser-agent: korvis\nDisallow: /p/",
      "  User-agent: *\n  Disallow: /p/",
      "\tUser-agent: *\n\tDisallow:/p/",
      "User-agent : *\nDisallow : /p/",
      "User-agent: *\nDisallow \t: /p/ # why",
      "User-agent: *\nDisallow /p/",
      "\xEF\xBB\xBFUser-agent: *\nDisallow: /p/",
      "User-agent: *\nDisallow: /%70/",
      "User-agent: *\nDisallow: /%2D%2e%5F%7e%41%7A%30/",
  };
  for (const char* text : forms) {
    const std::vector<std::string> paths = KvsListDisallowedPaths(text);
    EXPECT_THAT(paths, testing::AnyOf(testing::ElementsAre("/p/"), testing::ElementsAre("/-._~Az0/")))
        << text;
  }
  // Other escapes keep their spelling, and so does an escaped dot segment; Allow lines are no exceptions.
  EXPECT_EQ(KvsListDisallowedPaths("User-agent: *\nDisallow: /a%2Fb%3F%25%C3%A9\nDisallow: /x/%2E%2e/\n"
                                   "Allow: /a\nDisallow: /*.pdf$"),
            (std::vector<std::string>{"/a%2Fb%3F%25%C3%A9", "/x/%2E%2e/", "/*.pdf$"}));
  EXPECT_THAT(KvsListDisallowedPaths("\xEF\xBB\xBF\xEF\xBB\xBFUser-agent: *\nDisallow: /p/"),
              testing::IsEmpty());
  EXPECT_THAT(KvsListDisallowedPaths("User-agent: Korvi\nDisallow: /p/"), testing::IsEmpty());
}

TEST(RobotsText, ReplacesTheRulesOfItsSiteAlone) {
  TestDatabase database;
  TestEngine engine(database.DbAddr());
  const auto read = [&](const char* text, const char* host) {
    return KvsReadRobotsText(engine.worker, {}, text, host);
  };
  const auto rules = [&] { return database.Lines("SELECT hostinfo, path FROM robots ORDER BY 1, 2"); };

  EXPECT_EQ(read("User-agent: *\nDisallow: /old", "h"), kDone);
  EXPECT_EQ(read("User-agent: *\nDisallow: /it's\nDisallow: /b", "h"), kDone);
  EXPECT_EQ(read("User-agent: *\nDisallow: /", "o"), kDone);
  EXPECT_THAT(rules(), testing::ElementsAre("h /b", "h /it's", "o /"));
  EXPECT_EQ(read("", "h"), kDone);
  EXPECT_THAT(rules(), testing::ElementsAre("o /"));

  database.Query("ALTER TABLE robots DROP COLUMN path");
  EXPECT_EQ(read("User-agent: *\nDisallow: /", "h"), kFailed);
  database.Query("DROP TABLE robots");
  EXPECT_EQ(read("", "h"), kFailed);
}

// A rule is a prefix: one that ends in an escaped dot keeps out the names that begin with a dot, whose links
// are listed decoded, and in the query the longer names that it began as written.
TEST(RobotsText, ARuleThatEndsInAnEscapedDotKeepsOutTheNamesThatItBegins) {
  const std::pair<const char*, const char*> cases[] = {
      {"/a/%2E", "http://h/a/%2Ehtaccess"},
      {"/a/%2E", "http://h/a/.htaccess"},
      // In the query, where no dot segment is refused, rule and link are decoded alike.
      {"/view?%2E", "http://h/view?%2E"},
      {"/get?f=/%2E%2E", "http://h/get?f=/%2E%2E"},
      {"/q?x/.%2E", "http://h/q?x/.%2E"},
      {"/view?%2E", "http://h/view?%2Eenv"},
      {"/get?f=/%2E%2E", "http://h/get?f=/%2E%2Eetc"},
  };
  for (const auto& [rule, link] : cases) {
    SCOPED_TRACE(link);
    KvsConfig config;
    for (const auto& path : KvsListDisallowedPaths(std::string("User-agent: *\nDisallow: ") + rule + "\n")) {
      config.robots.push_back({"h", path});
    }
    KvsUrl url;
    ASSERT_EQ(KvsSplitUrl(url, KvsCleanHref(link).value()), kUrlParsed);
    EXPECT_NE(KvsMatchRobotRule(config, url), nullptr);
  }
}

}  // namespace
}  // namespace quorvant
