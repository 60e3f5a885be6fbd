#include "engine/core/base/encodings.h"

#include <gtest/gtest.h>

namespace quorvant {
namespace {

using Case = std::pair<std::string, std::string_view>;

TEST(Encodings, EscapesUrlsAndHtml) {
  EXPECT_EQ(KvsEscapeUrl("a b/c=:\xE9"), "a+b%2Fc=:\xE9");
  EXPECT_EQ(KvsUnescapeUrl("a%20b+c%2f%2F%e9"), "a b c//\xE9");
  EXPECT_EQ(KvsUnescapeUrl("%zz%4g%%41%4"), "%zz%4g%A%4");
  EXPECT_EQ(KvsUnescapePath("a%20b+c%2B%zz%4"), "a b+c+%zz%4");
  EXPECT_EQ(KvsEscapeHtml("a<b> & \"c'"), "a&lt;b&gt; &amp; &quot;c'");

  std::string every_byte;
  for (int byte = 0; byte < 256; ++byte) every_byte += static_cast<char>(byte);
  EXPECT_EQ(KvsEscapeUrl(every_byte).size(), 256 + 2 * 19);
  EXPECT_EQ(KvsUnescapeUrl(KvsEscapeUrl(every_byte)), every_byte);
}

TEST(Encodings, EncodesBase64) {
  const Case cases[] = {
      {"", ""}, {"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {"\xFF\xFF\xFE\x80", "///+gA=="}};
  for (const auto& [bytes, expected] : cases) EXPECT_EQ(KvsEncodeBase64(bytes), expected);
}

TEST(Encodings, DecodesHeaderWords) {
  const Case cases[] = {
      {"plain = ?", "plain = ?"},
      {"a =?iso-8859-1?Q?caf=E9_x?= b", "a caf\xE9 x b"},
      {"=?x?b?YQ==?= =?x?B?YWI?=!", "a ab!"},
      {"=?x?q?=41?=", "A"},
      {"a=?x?Z?b?=c", "a"},
      {"a=?x?Q?never ends", "a"},
      {"a=?x?", "a"},
      {"a=?x", "a"},
      {"=?x?Q?a=00b?=", "a"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(KvsDecodeMimeWords(text), expected) << text;
}

TEST(Encodings, RemovesOnlyWholeDotDotSegmentsOfThePath) {
  const Case cases[] = {
      {"/a/b/../c", "/a/c"},
      {"/a/b/../../c", "/c"},
      {"../a", "../a"},
      {"/a/./b", "/a/./b"},
      {"/a/b/./../c", "/a/c"},
      {"/a/b/..", "/a/"},
      {"//../a", "/a"},
      {"/a/v1../..b/c", "/a/v1../..b/c"},
      {"http://h/../../x", "http://h/x"},
      {"http://h:80/a/../b?u=/c/../d", "http://h:80/b?u=/c/../d"},
      {"http://h?/../x", "http://h?/../x"},
      {"file:/a/../../etc/", "file:/etc/"},
  };
  for (auto [url, expected] : cases) EXPECT_EQ(KvsRemoveDotDot(url), expected);
}

// Unreserved characters are named the same escaped or not; nothing else is decoded, and no escape may make a
// dot segment, which the parser would resolve, or a scheme.
TEST(Encodings, DecodesEscapesOfUnreservedCharactersAlone) {
  const std::pair<std::string, std::string> cases[] = {
      {"http://h/%70rivate/q.html", "http://h/private/q.html"},
      {"http://h/pub/%6eope.html", "http://h/pub/nope.html"},
      {"http://h/%41%5a%61%7A%30%39%2D%2E%5F%7E", "http://h/AZaz09-._~"},
      {"http://h/a%2Fb%3Fc%25%20%C3%A9%2B%40%3a", "http://h/a%2Fb%3Fc%25%20%C3%A9%2B%40%3a"},
      {"http://h/%25%32%45", "http://h/%252E"},
      {"http://h/a%2%7", "http://h/a%2%7"},
      {"http://h/%2e%2e/%2E/.%2e/%2e./a%2Etxt/%2e%2e%2e", "http://h/%2e%2e/%2E/.%2e/%2e./a.txt/..."},
      {"http://h/x?%2e%2e#%2E", "http://h/x?..#."},  // The query holds no segments.
      {"http://h/%2e%2e?q=%61", "http://h/%2e%2e?q=a"},
      // No digit is decoded that would finish an escape for the next decoding.
      {"http://h/%7%30rivate/q.html", "http://h/%7%30rivate/q.html"},
      {"http://h/%7%3%30rivate/%%37%30", "http://h/%7%3%30rivate/%%370"},
      // A "?" of a password, which the parser keeps in the host part, begins no query.
      {"http://u:p?q@h/pub/%2E%2E/private/q.html", "http://u:p?q@h/pub/%2E%2E/private/q.html"},
      {"http://%68ost:8%30/", "http://host:80/"},
      {"ht%74p://h/%61", "ht%74p://h/a"},
      {"%70rivate/q.html", "private/q.html"},
      {"%2e%2e/x", "%2e%2e/x"},
      {"plain", "plain"},
  };
  for (auto [url, expected] : cases) {
    EXPECT_EQ(KvsDecodeUnreserved(url), expected);
    EXPECT_EQ(KvsDecodeUnreserved(url), expected) << "decoded twice";
  }
}

// A prefix's last piece may begin a longer name, and is decoded even into a dot; the pieces before it are
// still segments.
TEST(Encodings, DecodesTheLastPieceOfAPrefixWhateverItBecomes) {
  const std::pair<std::string, std::string> cases[] = {
      {"/a/%2E", "/a/."},
      {"/a/%2e%2E", "/a/.."},
      {"/%2E%2E/%2E/b%2E", "/%2E%2E/%2E/b."},
      {"http://h/%2E/", "http://h/%2E/"},
      {"http://h/%7Ejoe/%2E", "http://h/~joe/."},
      {"/view?%2E", "/view?."},  // In the query, as a URL is.
      {"/get?f=/%2E%2E", "/get?f=/.."},
      {"/q?x/.%2E", "/q?x/.."},
      {"/q?%7Ex", "/q?~x"},
  };
  for (auto [prefix, expected] : cases) EXPECT_EQ(KvsDecodeUnreserved(prefix, kDecodePrefix), expected);
}

// A wildcard pattern's pieces may lie in a path or in a query: each is decoded whatever it becomes.
TEST(Encodings, DecodesEveryPieceOfAPattern) {
  const std::pair<std::string, std::string> cases[] = {
      {"*/%2E%2E/*", "*/../*"},
      {"*%2E%2E*", "*..*"},
      {"*/%7Ejoe/*", "*/~joe/*"},
      {"ht%74p://h/%2F%2E", "ht%74p://h/%2F."},
  };
  for (auto [pattern, expected] : cases) EXPECT_EQ(KvsDecodeUnreserved(pattern, kDecodePattern), expected);
}

}  // namespace
}  // namespace quorvant
