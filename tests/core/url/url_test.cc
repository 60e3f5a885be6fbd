/*
 * Splits texts with KvsSplitUrl and compares the record it fills, written out as one line by
 * Fields, with the expected parts. A table of whole URLs comes first, then port numbers, refused
 * schemes and the length limit. One KvsUrl serves a whole table, so a part left over from the text
 * before shows up as a difference.
 */
#include "engine/core/url/url.h"

#include <gmock/gmock.h>

#include "engine/core/base/text.h"

namespace quorvant {
namespace {

std::string Fields(const KvsUrl& url) {
  // An empty part leaves two bars side by side. The numbers at the end are the port read from the
  // text, 0 if it has none, and the default of the scheme.
  return url.schema + '|' + url.hostinfo + '|' + url.auth + '|' + url.hostname + '|' + url.path + '|' +
         url.filename + KvsFormat("|%d|%d", url.port, url.default_port);
}

TEST(SplitUrl, FindsEveryPart) {
  // In the first case "/a/b/../" folds to "/a/", the query stays with the filename and the
  // fragment is gone.
  const std::pair<std::string, std::string> cases[] = {
      {"http://user:pw@host:8080/a/b/../c.cgi?x=1#top",
       "http|user:pw@host:8080|user:pw|host|/a/|c.cgi?x=1|8080|80"},
      {"HTTP://host", "HTTP|host||host|/||0|80"},
      {"https://host:/a/?q=/../b", "https|host:||host|/a/|?q=/../b|0|443"},
      {"ftp://host:abc/../../v1../x", "ftp|host:abc||host|/v1../|x|0|21"},
      {"nntp://host?q", "nntp|host||host|/|?q|0|119"},
      {"http://host?a=/b", "http|host||host|/|?a=/b|0|80"},
      {"http://host#x/y", "http|host||host|/||0|80"},
      {"mysql://u:p?w#@h:5/db/", "mysql|u:p?w#@h:5|u:p?w#|h|/db/||5|0"},
      {"http://u@h:81?q#f", "http|u@h:81|u|h|/|?q|81|80"},
      {"http://h?to=a@b", "http|h||h|/|?to=a@b|0|80"},
      {"http://u@h?to=a@b", "http|u@h|u|h|/|?to=a@b|0|80"},
      {"mailto://host/x", "mailto|host||host|/|x|0|0"},
      {"news:some.group", "news|||localhost|/|some.group|0|119"},
      {"news://server/group", "news|server||server|/|group|0|119"},
      {"File:/tmp/a.txt", "File||||/tmp/|a.txt|0|0"},
      {"exec:prog?a/b", "exec|||||prog?a/b|0|0"},
      {"htdb:c:/dir/x", "htdb||||c:/dir/|x|0|0"},
      {"/dir/x.html?a#b?c", "||||/dir/|x.html?a|0|0"},
      {"././x.html?q", "|||||./x.html?q|0|0"},
      {"../d/x.html", "|||||../d/x.html|0|0"},
      {"a-b:c", "|||||a-b:c|0|0"},
      {"#top", "||||||0|0"},
      {"", "||||||0|0"},
  };
  KvsUrl url;  // One for all: nothing of a text may show in the next.
  for (const auto& [text, fields] : cases) {
    EXPECT_EQ(KvsSplitUrl(url, text), kUrlParsed) << text;
    EXPECT_EQ(Fields(url), fields) << text;
  }
}

TEST(SplitUrl, APortIsItsLeadingDigitsAlone) {
  const std::pair<const char*, int> cases[] = {
      {"http://h:8080/", 8080}, {"http://h:81x/", 81}, {"http://h:/", 0},    {"http://h:-80/", 0},
      {"http://h: 80/", 0},     {"http://h:+80/", 0},  {"http://h:\t80", 0}, {"http://u:1@h:-1/", 0},
  };
  KvsUrl url;
  for (const auto& [text, port] : cases) {
    ASSERT_EQ(KvsSplitUrl(url, text), kUrlParsed) << text;
    EXPECT_EQ(url.port, port) << text;
    // Port 0 means that none was given, so KvsPortOf falls back to 80, the default of http.
    EXPECT_EQ(KvsPortOf(url), port == 0 ? 80 : port) << text;
  }
}

TEST(SplitUrl, RefusesSchemesThatNeedAHostAndHaveNone) {
  KvsUrl url;
  // The single slash of "http:/x" begins no host. The table above has schemes that do without one,
  // such as "news:" and "exec:".
  for (const char* text : {"mailto:a@b", "javascript:go()", "http:/x", ":x"}) {
    EXPECT_EQ(KvsSplitUrl(url, text), kUrlMalformed) << text;
  }
}

TEST(SplitUrl, LeavesTheRecordAloneWhenTheTextIsTooLong) {
  // 9 characters and 117 more make 126, the longest text accepted; 127 are refused.
  const std::string longest = "http://h/" + std::string(117, 'x');
  KvsUrl url;
  ASSERT_EQ(KvsSplitUrl(url, longest), kUrlParsed);
  EXPECT_EQ(KvsSplitUrl(url, longest + 'y'), kUrlTooLong);
  EXPECT_EQ("http:" + url.specific, longest);
}

}  // namespace
}  // namespace quorvant
