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

}  // namespace
}  // namespace quorvant
