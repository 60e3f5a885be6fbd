#include "engine/index/parse/robots_text.h"

#include <gmock/gmock.h>

#include "tests/support/engine_fixture.h"
#include "tests/support/mariadb.h"

namespace quorvant {
namespace {

TEST(RobotsText, ListsThePathsOfTheRecordsThatAddressUs) {
  const std::pair<const char*, std::vector<std::string_view>> cases[] = {
      {"User-agent: *\r\nDisallow: /cgi-bin/\r\n\r\nAllow: /x\rdisallow:\t/tmp#why", {"/cgi-bin/", "/tmp"}},
      {"User-agent: *\nDisallow:\nDisallow\nDisallow: # /x\n#Disallow: /x\nDisallow: /a b", {"/a"}},
      {"Disallow: /x\nUser-agent: korvis\nDisallow: /\nUSER-AGENT: SomeKorvisClone\nDisallow: /a", {"/a"}},
      {"User-agent: Korvis\n# and\nUser-agent: Other\nDisallow: /a\nUser-agent: Other\nDisallow: /", {"/a"}},
      {"User-agent: *\nCrawl-delay: 5\nUser-agent: Other\nDisallow: /", {}},
  };
  for (const auto& [text, paths] : cases) EXPECT_EQ(KvsListDisallowedPaths(text), paths) << text;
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

}  // namespace
}  // namespace quorvant
