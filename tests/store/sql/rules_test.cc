// The server table and the robots table.
#include <gmock/gmock.h>

#include <tuple>

#include "engine/store/sql/robots_table.h"
#include "engine/store/sql/server_rows.h"
#include "tests/support/sql_fixture.h"

namespace quorvant {
namespace {

using testing::ElementsAre;
using testing::FieldsAre;
using testing::IsEmpty;
using testing::SizeIs;
using testing::UnorderedElementsAre;

using Rules = SqlTest;

// The tuple holds references into `s`, so the server must outlive it.
auto TextFields(const KvsServer& s) {
  return std::tie(s.url, s.Tag, s.Category, s.CharSet, s.DefaultLang, s.AuthBasic, s.Proxy, s.ProxyAuthBasic);
}

// The order is that of the columns in the first inserted row, so that the expected numbers can be
// read off the statement.
std::vector<int> Numbers(const KvsServer& s) {
  return {s.Period,
          s.MaxHops,
          s.Index,
          s.Follow,
          s.DeleteBad,
          s.Robots,
          s.DeleteNoServer,
          s.Clones,
          s.DescWeight,
          s.KeywordWeight,
          s.TitleWeight,
          s.BodyWeight,
          s.UrlWeight,
          s.UrlHostWeight,
          s.UrlPathWeight,
          s.UrlFileWeight,
          s.IspellCorrectFactor,
          s.IspellIncorrectFactor,
          s.NumberFactor,
          s.AlnumFactor,
          s.MaxNetErrors,
          s.NetErrorDelayTime,
          s.ReadTimeOut};
}

TEST_F(Rules, ActiveServerRowsBecomeEntries) {
  // NULL for MaxHops must come out as 0. The numbers from 11 to 25 are all different, so two
  // columns that were mixed up would show.
  Rows(
      "INSERT INTO server VALUES (1,1,'http://a/',60,'t','c','koi8-r','en-us','user:pw','p:81',99,'cHc=',"
      "NULL,0,2,1,0,1,0,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25)");
  // The first row is not active and is passed over. The second is active but its url is refused,
  // which must not keep the third from being read.
  Rows("INSERT INTO server (url,active) VALUES ('http://idle/',0),('http:refused',1),('http://b/',1)");
  ASSERT_EQ(KvsReadServerTable(worker, "server", kFlagQueueStartUrls), kDone);

  ASSERT_THAT(config.servers, SizeIs(2));
  // Some columns are changed on the way: `en-us` is cut to `en`, the user and password are encoded
  // in base64, and the port is split off the proxy. The proxy's own login is taken as it stands.
  EXPECT_THAT(TextFields(config.servers[0]),
              FieldsAre("http://a/", "t", "c", "koi8-r", "en", "dXNlcjpwdw==", "p", "cHc="));
  EXPECT_EQ(config.servers[0].proxy_port, 81);
  EXPECT_THAT(Numbers(config.servers[0]), ElementsAre(60, 0, 0, 2, 1, 0, 1, 0, 11, 12, 13, 14, 15, 16, 17, 18,
                                                      19, 20, 21, 22, 23, 24, 25));
  EXPECT_THAT(TextFields(config.servers[1]), FieldsAre("http://b/", "", "", "", "", "", "", ""));
  EXPECT_EQ(Numbers(config.servers[1]), Numbers(KvsServer()))
      << "the table's defaults are not the directives'";
  // The refused url shows up here, since the return value was still kDone.
  EXPECT_EQ(config.error, 1);
  EXPECT_THAT(config.hrefs, testing::Contains(testing::Field(&KvsHref::url, "http://b/")));

  EXPECT_EQ(KvsReadServerTable(worker, "missing", 0), kFailed);
}

TEST_F(Rules, RobotsRulesFollowTheTableAtEachReload) {
  // A path made of quotes needs each character escaped, so it is at its longest in the statement
  // just when it has the greatest length allowed.
  const std::string longest(kMaxRobotPathLength, '\'');
  EXPECT_EQ(KvsSaveRobotRule(worker, "o'h:81", "/a"), kDone);
  EXPECT_EQ(KvsSaveRobotRule(worker, "h", longest), kDone);
  // One character too many: the rule is left out, but this counts as done, not as a failure.
  EXPECT_EQ(KvsSaveRobotRule(worker, "h", longest + "x"), kDone);
  ASSERT_EQ(KvsReadRobotRules(worker), kDone);
  EXPECT_THAT(config.robots, UnorderedElementsAre(FieldsAre("o'h:81", "/a"), FieldsAre("h", longest)));

  EXPECT_EQ(KvsRemoveHostRobotRules(worker, "o'h:81"), kDone);
  // Reading replaces the list in `config`, so a rule removed from the table is gone after the next
  // reload.
  ASSERT_EQ(KvsReadRobotRules(worker), kDone);
  EXPECT_THAT(config.robots, ElementsAre(FieldsAre("h", longest)));

  EXPECT_EQ(KvsWipeRobotRules(worker), kDone);
  // An empty table is a successful read, and clears the list.
  ASSERT_EQ(KvsReadRobotRules(worker), kDone);
  EXPECT_THAT(config.robots, IsEmpty());
}

TEST_F(Rules, AFailedReloadKeepsTheOldRulesAndGivesTheLockBack) {
  std::vector<std::pair<int, int>> locks;
  config.lock_func = [&](KvsLockCommand command, KvsResource resource) {
    locks.emplace_back(command, resource);
  };
  // Stands for the rules of an earlier load, which have to survive the failed one.
  config.robots = {{"h", "/private"}};
  Rows("DROP TABLE robots");
  EXPECT_EQ(KvsReadRobotRules(worker), kFailed);
  EXPECT_THAT(config.robots, SizeIs(1));
  // Both calls concern resource 16, command 1 first and 2 after it. A return on failure that
  // skipped the second would leave the resource taken.
  EXPECT_THAT(locks, ElementsAre(FieldsAre(1, 16), FieldsAre(2, 16)));
}

}  // namespace
}  // namespace quorvant
