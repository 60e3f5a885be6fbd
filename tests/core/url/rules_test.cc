// The lists in which the first rule that fits decides: filters, aliases, content types, robots rules.
#include <gmock/gmock.h>

#include "engine/core/url/aliases.h"
#include "engine/core/url/content_types.h"
#include "engine/core/url/filters.h"
#include "engine/core/url/http_status.h"
#include "engine/core/url/robot_rules.h"
#include "tests/support/engine_fixture.h"

namespace quorvant {
namespace {

TEST(Filters, TheFirstThatDecidesGivesItsActionAndReason) {
  // Options such as case, regex and nomatch hold for the patterns behind them and end with their
  // line. In "HrefOnly nomatch match" the second word undoes the first, and the nomatch at the end
  // of the Allow line has no pattern to act on.
  const TestEngine engine(
      "Allow *.ok CASE *.Exact nomatch\n"
      "Disallow *.ok *.gif Regexp \\.z+$ case ^A string ?.b\n"
      "CheckOnly regex nomatch ^.*\\.(html|exact)$\n"
      "HrefOnly nomatch match *index*\n");
  // index.zip does not fit the nomatch expression, so CheckOnly takes it; index.html fits, so the
  // search goes on to HrefOnly. a.exact differs from *.Exact in case and is taken by no later
  // rule, which leaves the default.
  const struct {
    const char* url;
    KvsFilterAction action;
    const char* reason;
  } cases[] = {
      {"x.OK", kAllow, "Allow NoCase  *.ok"},
      {"x.Exact", kAllow, "Allow Case  *.Exact"},
      {"x.GIF", kDisallow, "Disallow NoCase  *.gif"},
      {"x.ZZ", kDisallow, "Disallow NoCase  Regex \\.z+$"},
      {"A.html", kDisallow, "Disallow Case  Regex ^A"},
      {"x.b", kDisallow, "Disallow Case  ?.b"},
      {"index.zip", kCheckOnly, "CheckOnlyNoMatch NoCase  Regex ^.*\\.(html|exact)$"},
      {"index.html", kHrefOnly, "HrefOnly NoCase  *index*"},
      {"a.exact", kAllow, "Allow by default"},
  };
  // Reused between cases, so a reason must replace the one before it and not extend it.
  std::string reason;
  for (const auto& test : cases) {
    EXPECT_EQ(KvsCheckUrlFilters(engine.config, test.url, reason), test.action) << test.url;
    EXPECT_EQ(reason, test.reason);
  }
}

TEST(Filters, ABadExpressionEndsItsLine) {
  KvsConfig config;
  // "a" has already become a filter when "(" fails to compile, and "b" is not reached, hence the
  // one filter below.
  EXPECT_EQ(KvsParseFilterArgs(config, "Disallow regex a ( b", kDisallow), 1);
  EXPECT_THAT(config.error_text, testing::StartsWith("Wrong regex in config file: (: "));
  EXPECT_EQ(config.filters.size(), 1U);
}

TEST(Aliases, TheFirstPrefixWins) {
  TestEngine engine("Alias http://h/a/ deep\nAlias http://h/ site");
  // Both prefixes fit. The longer one wins by standing first, not by its length.
  EXPECT_EQ(KvsMatchAlias(engine.config, "http://h/a/x")->to, "deep");
  // Prefixes are compared with regard to case, so /A/ misses the first rule and falls to the
  // second.
  EXPECT_EQ(KvsMatchAlias(engine.config, "http://h/A/x")->to, "site");
  EXPECT_EQ(KvsMatchAlias(engine.config, "http://h"), nullptr);
  // After the ordering the shorter prefix comes first and hides the longer one.
  KvsOrderAliasList(engine.config);
  EXPECT_EQ(KvsMatchAlias(engine.config, "http://h/a/x")->to, "site");
}

TEST(ContentTypes, TheFirstRuleThatMatchesANameGivesItsType) {
  // `case` holds to the end of its line, so a.htm misses *.Htm. The expression "read" may match
  // anywhere in a name and finds README, while a wildcard must cover the whole name, so a.txt.gz
  // gets no type. The "late" rule is hidden by the first one.
  const TestEngine engine(
      "AddType text/html *.html case *.Htm\n"
      "AddType regex 'text/plain; charset=koi8-r' read string *.txt\n"
      "AddType late *.html");
  const std::pair<const char*, const char*> cases[] = {
      {"INDEX.HTML", "text/html"},
      {"a.Htm", "text/html"},
      {"a.htm", "none"},
      {"/dir/README", "text/plain; charset=koi8-r"},
      {"a.txt", "text/plain; charset=koi8-r"},
      {"a.txt.gz", "none"},
  };
  for (const auto& [name, type] : cases) {
    EXPECT_EQ(KvsFindContentType(engine.config, name).value_or("none"), type) << name;
  }
}

TEST(RobotRules, ExcludeAPrefixOnExactlyTheirHost) {
  KvsConfig config;
  // A row pairs a host key with a path prefix. The empty path is a prefix of any path and so
  // closes the whole host, here "all" on port 81 but not on the default port.
  config.robots = {{"h", "/private"}, {"h", "/cgi?x="}, {"all:81", ""}, {"https://h", "/secure"}};
  // An https site has rules of its own; FTP obeys those of the http site.
  const std::pair<const char*, bool> cases[] = {
      {"http://h/private/a.html", true},
      {"http://h/privateer", true},
      {"http://h/public/private", false},
      {"http://h/Private", false},
      {"http://h/cgi?x=1", true},
      {"http://h/cgi?y=1", false},
      {"http://all:81/", true},
      {"http://ALL:81/", false},
      {"http://all/", false},
      {"https://h/private/a", false},
      {"https://h/secure", true},
      {"HTTPS://h/secure", true},
      {"http://h/secure", false},
      {"ftp://h/private/a", true},
      {"ftp://h/secure", false},
      // A row stored with escapes of plain letters is compared as its links now are.
      {"http://h/%70rivate/a", true},
      {"http://h/%2570rivate", false},
  };
  // Escapes are decoded once: %70rivate becomes "private" and is excluded, but %2570rivate becomes
  // %70rivate and fits no row.
  for (const auto& [text, excluded] : cases) {
    KvsUrl url;
    KvsSplitUrl(url, text);
    EXPECT_EQ(KvsMatchRobotRule(config, url) != nullptr, excluded) << text;
  }
}

TEST(RobotRules, AreKeptByHostInformationButForHttps) {
  // The key keeps the user part and the port as written. An https key also has the scheme in
  // front, in lower case, so it cannot be mistaken for the http key of the same host. A URL
  // without a host gives an empty key.
  const std::pair<const char*, const char*> cases[] = {{"http://u:p@h:81/x", "u:p@h:81"},
                                                       {"ftp://h/x", "h"},
                                                       {"HTTPS://h:443/", "https://h:443"},
                                                       {"file:/x", ""}};
  for (const auto& [text, key] : cases) {
    KvsUrl url;
    KvsSplitUrl(url, text);
    EXPECT_EQ(KvsRobotsKey(url), key) << text;
  }
}

TEST(HttpStatusText, IsNeverMissing) {
  EXPECT_STREQ(KvsHttpStatusText(0), "Not indexed yet");
  EXPECT_STREQ(KvsHttpStatusText(505), "Protocol Version Not Supported");
  // Unlisted codes, a negative one included, still give a string, so the result can be printed
  // without a check for null.
  for (const int code : {-1, 201, 416, 999}) EXPECT_STREQ(KvsHttpStatusText(code), "Unknown status");
}

}  // namespace
}  // namespace quorvant
