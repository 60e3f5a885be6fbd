#include "engine/core/base/text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/base/crc32.h"
#include "engine/core/base/environment.h"
#include "engine/core/base/memory.h"

namespace quorvant {
namespace {

using Texts = std::vector<std::string>;

TEST(Text, FormatsTextOfAnyLength) {
  for (const size_t length : {0, 509, 510, 511, 100000}) {
    const std::string text(length, 'x');
    EXPECT_EQ(KvsFormat("%s%d", text.c_str(), 42), text + "42");
  }
}

TEST(Text, IgnoresOnlyAsciiCase) {
  EXPECT_TRUE(KvsEqualsNoCase("Content-TYPE", "content-type"));
  EXPECT_FALSE(KvsEqualsNoCase("\xC0[", "\xE0{"));
  EXPECT_FALSE(KvsStartsWithNoCase("ht", "HTTP"));
  EXPECT_EQ(KvsFindNoCase("0; uURL=", "url="), 4);
  EXPECT_EQ(KvsFindNoCase("url", "url="), std::string::npos);
}

TEST(Text, LeadingNumbersSaturate) {
  EXPECT_EQ(KvsLeadingNumber(" \t+12ab"), 12);
  EXPECT_EQ(KvsLeadingNumber("-2147483648"), INT_MIN);
  EXPECT_EQ(KvsLeadingNumber("-99999999999999999999999"), INT_MIN);
  EXPECT_EQ(KvsLeadingNumber("2147483648"), INT_MAX);
  for (const char* text : {"", "-", "- 1", "x1"}) EXPECT_EQ(KvsLeadingNumber(text), std::nullopt) << text;
}

TEST(Text, TrimsDeletesAndSqueezes) {
  EXPECT_EQ(KvsTrimSet(" \ta b\r\n", kWhiteSpace), "a b");
  EXPECT_EQ(KvsTrimSet(" \t ", kWhiteSpace), "");
  EXPECT_EQ(KvsTrimSetRight(" a; ", "; "), " a");
  std::string text = "  a \t\n b\tc  ";
  EXPECT_EQ(KvsSqueezeBlanks(text, kWhiteSpace), "a b c");
  text = "\ta \r\nb";
  EXPECT_EQ(KvsDeleteChars(text, "\t\r\n"), "a b");
}

TEST(Text, TokensSkipRunsOfDelimiters) {
  std::string_view rest = ",a,,b";
  EXPECT_EQ(KvsNextToken(rest, ","), "a");
  EXPECT_EQ(rest, ",b");
  EXPECT_EQ(KvsNextToken(rest, ","), "b");
  EXPECT_EQ(KvsNextToken(rest, ","), std::nullopt);
}

TEST(Text, SplitsConfigurationArguments) {
  const std::pair<std::string_view, Texts> cases[] = {
      {" \t", {}},
      {"a  b\r\n", {"a", "b"}},
      {R"("a 'b" "" c"d)", {"a 'b", "", "c\"d"}},
      {R"(a\ b \\ "\"")", {"a b", "\\", "\""}},
      {"'it''s'", {"it", "s"}},
      {"\"no end ", {"no end "}},
      {"a\\", {"a"}},
  };
  for (auto [line, expected] : cases) {
    Texts arguments;
    while (auto argument = KvsNextConfigArg(line)) arguments.push_back(*argument);
    EXPECT_EQ(arguments, expected);
  }
}

TEST(Text, ExpandsArgumentsButNeverPartOfOne) {
  const std::string_view arguments[] = {"in.txt", "$1"};
  const struct {
    size_t size;
    const char *pattern, *expected;
    bool cut;
  } cases[] = {
      {100, "conv $1 > $2", "conv in.txt > $1", false},
      {100, "a$3$0$99999999999$b\\$1\\", "ab$1", false},
      {10, "12345678", "12345678", false},
      {10, "123456789", "12345678", true},
      {10, "abc$1d", "abc", true},
      {0, "a", "", true},
  };
  for (const auto& c : cases) {
    bool cut = !c.cut;
    EXPECT_EQ(KvsExpandArgs(c.size, c.pattern, arguments, &cut), c.expected);
    EXPECT_EQ(cut, c.cut) << c.pattern;
  }
}

TEST(Text, MatchesWildcards) {
  const std::tuple<const char*, const char*, int> cases[] = {
      {"text/html", "text/*", 0},
      {"text", "text/*", -1},
      {"abc", "a?c", 0},
      {"abcd", "abc", 1},
      {"", "**", 0},
      {"", "", 0},
      {"a", "", 1},
      {"ab", "ab?", -1},
      {"a.b.gif", "*.gif", 0},
      {"a.gifs", "*.gif", -1},
      {"aXbXbc", "a*b*c", 0},
      {"TEXT/x", "text/*", 1},
  };
  for (const auto& [text, pattern, expected] : cases) {
    EXPECT_EQ(KvsWildcardMatch(text, pattern), expected) << text << " against " << pattern;
  }
  EXPECT_EQ(KvsWildcardMatchNoCase("TEXT/html", "text/H*"), 0);

  // Trying every split for every star would never end here.
  std::string stars;
  for (int i = 0; i < 50; ++i) stars += "*a";
  EXPECT_EQ(KvsWildcardMatch(std::string(500, 'a'), stars + "b"), -1);
}

TEST(Crc32, AgreesWithTheBitwiseDefinitionAtEveryLength) {
  EXPECT_EQ(KvsComputeCrc32("123456789"), 0xCBF43926);
  std::string bytes;
  uint32_t crc = UINT32_MAX;
  for (int i = 0; i < 300; ++i) {
    ASSERT_EQ(KvsComputeCrc32(bytes), ~crc) << i;
    bytes += static_cast<char>(i * 37);
    crc ^= static_cast<uint8_t>(bytes.back());
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (crc % 2 * 0xEDB88320);
  }
}

TEST(Memory, BlocksStartZeroedAndKeepTheirBytes) {
  auto* block = static_cast<char*>(KvsResizeBlock(nullptr, 4));
  EXPECT_EQ(std::string_view(block, 4), std::string(4, '\0'));
  std::memcpy(block, "abc", 4);
  block = static_cast<char*>(KvsResizeBlock(block, 100000));
  EXPECT_STREQ(block, "abc");
  std::free(block);
}

TEST(Environment, SetsReplacesAndRemoves) {
  EXPECT_EQ(KvsSetEnvVar("KVS_TEST", "old"), 0);
  EXPECT_EQ(KvsSetEnvVar("KVS_TEST", "new"), 0);
  EXPECT_STREQ(std::getenv("KVS_TEST"), "new");
  EXPECT_EQ(KvsUnsetEnvVar("KVS_TEST"), 0);
  EXPECT_EQ(std::getenv("KVS_TEST"), nullptr);
  EXPECT_EQ(KvsSetEnvVar("A=B", ""), -1);
}

}  // namespace
}  // namespace quorvant
