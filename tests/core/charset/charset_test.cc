#include "engine/core/charset/charset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <locale>
#include <vector>

#include "engine/core/charset/entities.h"
#include "engine/core/charset/tokenizer.h"
#include "tests/support/utf8.h"

namespace quorvant {
namespace {

// What the C library says a byte is; 0 when it has no meaning in the charset.
wchar_t CodePoint(char byte, int charset) {
  const std::string utf8 = ToUtf8({&byte, 1}, charset);
  if (utf8.size() == 2) return (utf8[0] & 0x1F) << 6 | (utf8[1] & 0x3F);
  return utf8.size() == 1 ? static_cast<uint8_t>(utf8[0]) : 0;
}

std::string Recoded(std::string text, int from, int to) {
  KvsRecodeText(text, from, to);
  return text;
}

std::string Uppered(std::string text, int charset) {
  KvsUpperInCharset(text, charset);
  return text;
}

TEST(Charset, KnowsNamesInAnyCase) {
  EXPECT_EQ(KvsInitCharsets(), 0);
  for (int id = 0; id < kCharsetCount; ++id)
    EXPECT_EQ(KvsLookupCharset(KvsGetCharsetName(id).value_or("")), id);
  EXPECT_EQ(KvsLookupCharset("Cp1251"), 2);
  EXPECT_EQ(KvsLookupCharset("ISO_8859-5:1988"), 5);
  for (const char* name : {"utf-8", "", "koi8-", "koi8-r koi8r"})
    EXPECT_EQ(KvsLookupCharset(name), 0) << name;
  EXPECT_EQ(KvsGetCharsetName(3), "cp-866");
  EXPECT_EQ(KvsGetCharsetName(19), std::nullopt);
}

TEST(Charset, LettersAndCaseMapsAgreeWithTheCLibrary) {
  const std::locale unicode("C.UTF-8");
  for (const KvsCharset& set : Charset) {
    const int id = set.charset;
    const bool folds = id == kCharsetIso8859_7 || id == kCharsetWindows1253 || id >= kCharsetIso8859_9;
    for (const char letter : set.letters) {
      const wchar_t code = CodePoint(letter, id);
      SCOPED_TRACE(testing::Message() << "charset " << id << ", letter " << static_cast<int>(code));
      EXPECT_TRUE(std::isalpha(code, unicode));
      const wchar_t lower = CodePoint(KvsLowered({&letter, 1}, id).front(), id);
      const wchar_t upper = CodePoint(Uppered({letter}, id).front(), id);
      if (folds) {
        // Greek drops its accents and Turkish has two kinds of I, but a small letter's capital is one.
        EXPECT_FALSE(std::isupper(lower, unicode));
        EXPECT_TRUE(upper == code || std::isupper(upper, unicode));
      } else {
        EXPECT_EQ(lower, std::tolower(code, unicode));
        EXPECT_EQ(upper, std::toupper(code, unicode));
      }
    }
  }
}

TEST(Charset, FoldsGreekAccentsAndKeepsTheTurkishI) {
  EXPECT_EQ(KvsLowered(FromUtf8("ΆάςΏ", 10), 10), FromUtf8("αασω", 10));
  EXPECT_EQ(Uppered(FromUtf8("αεηιοσυω", 11), 11), FromUtf8("ΑΕΗΙΟΣΥΩ", 11));
  EXPECT_EQ(KvsLowered("I\xDD", kCharsetIso8859_9), "\xFDi");
  EXPECT_EQ(KvsLowered("I\xDD", kCharsetAscii), "i\xDD");
  EXPECT_EQ(KvsLowered("I\xDD", 99), "i\xDD");
}

TEST(Charset, RecodingAgreesWithTheCLibrary) {
  const std::vector<int> families[] = {{1, 2, 3, 4, 5}, {7, 8}, {10, 11}, {12, 13, 14}, {15, 16}, {17, 18}};
  for (const auto& family : families) {
    for (const int from : family) {
      for (const int to : family) {
        for (const char letter : Charset[from].letters) {
          const std::string expected = FromUtf8(ToUtf8({&letter, 1}, from), to);
          if (expected.empty() || !KvsIsWordChar(expected.front(), to)) continue;
          EXPECT_EQ(Recoded({letter}, from, to), expected) << from << " to " << to;
        }
      }
    }
  }
}

TEST(Charset, RecodingLeavesAllElseAlone) {
  using namespace std::string_literals;
  EXPECT_EQ(Recoded("a1,\x9A\xB3\0\xB3"s, kCharsetKoi8r, kCharsetWindows1251), "a1,\x9A\xA8\0\xB3"s);
  EXPECT_EQ(Recoded("\xB3\xC1", kCharsetKoi8r, kCharsetIso8859_1), "\xB3\xC1");
  EXPECT_EQ(Recoded("Ii", kCharsetIso8859_9, kCharsetKoi8r), "Ii");
}

// Box-drawing bytes and the raw no-break space of cp866, signs of iso-8859-5 and windows-1250, Greek
// punctuation: none of them may turn into a letter, which would glue the words beside it.
TEST(Charset, RecodingMakesNoLetterOfWhatWasNone) {
  using namespace std::string_literals;
  EXPECT_EQ(Recoded("\xAF\xE0\xA8\xA2\xA5\xE2\xFF\xAC\xA8\xE0\xBA\xC4\xCD", kCharsetCp866, kCharsetKoi8r),
            "\xD0\xD2\xC9\xD7\xC5\xD4 \xCD\xC9\xD2\xBA  ");
  EXPECT_EQ(Recoded("\xFF\xB0\xDB\xB3\xC9\xF8", kCharsetCp866, kCharsetWindows1251), " \xB0 \xB3  ");
  for (int from = 0; from < kCharsetCount; ++from) {
    for (int to = 0; to < kCharsetCount; ++to) {
      if (Charset[from].letters.size() != Charset[to].letters.size()) continue;
      for (int byte = 1; byte < 256; ++byte) {
        const auto c = static_cast<char>(byte);
        if (Charset[from].letters.find(c) != std::string::npos) continue;
        const std::string recoded = Recoded({c}, from, to);
        SCOPED_TRACE(testing::Message() << from << " to " << to << ", byte " << byte);
        EXPECT_TRUE(recoded == std::string{c} || (byte >= kFirstHighByte && recoded == " "));
        EXPECT_EQ(KvsIsWordChar(recoded.front(), to), KvsIsWordChar(c, from));
      }
    }
  }
}

TEST(Charset, RangesHoldExactlyTheWordCharactersWidestFirst) {
  for (const KvsCharset& set : Charset) {
    const auto ranges = std::span(set.ranges).first(set.range_count);
    EXPECT_TRUE(std::ranges::is_sorted(ranges, {}, [](KvsByteRange range) { return range.lo - range.hi; }));
    for (int byte = 0; byte < 256; ++byte) {
      const auto c = static_cast<char>(byte);
      const bool expected =
          std::isalnum(c, std::locale::classic()) || set.letters.find(c) != std::string::npos;
      EXPECT_EQ(KvsIsWordChar(c, set.charset), expected);
      EXPECT_EQ(std::ranges::any_of(ranges, [&](auto r) { return r.lo <= byte && byte <= r.hi; }), expected);
    }
  }
}

TEST(Tokenizer, WordsDependOnTheCharset) {
  const auto words = [](std::string_view text, int charset) {
    std::string list;
    while (const auto word = KvsNextWord(text, charset)) (list += *word) += '|';
    return list;
  };
  EXPECT_EQ(words("  hello, w\xC1z9-x_y", kCharsetKoi8r), "hello|w\xC1z9|x|y|");
  EXPECT_EQ(words("w\xC1z9 ", kCharsetAscii), "w|z9|");
  EXPECT_EQ(words(" ,", kCharsetAscii), "");
}

TEST(Tokenizer, SplitsQueries) {
  std::string_view query = "a&(b|-c) \"x\"+~yz ";
  std::string tokens;
  std::string word;
  for (KvsQueryToken token; (token = KvsNextQueryToken(word, query, 0)) != -1;) {
    tokens += (token == 200 ? word : std::to_string(token)) + ' ';
  }
  EXPECT_EQ(tokens, "a 4 0 b 3 5 c 1 x 4 5 yz ");
}

TEST(Entities, DecodesOneLevel) {
  const std::pair<std::string, std::string_view> cases[] = {
      {"a&lt;b&gt;&quot;", "a<b>\""},
      {"&amp;lt;&&amp;", "&lt;&&"},
      {"&#65;&#0000000000255;&#256;&#9999999999999;", "A\xFF  "},
      {"a&#0;b", "a"},
      {"a&#;b", "a"},
      {"&nbsp;&trade;&hibar;&Igrave;&Iacute;&times;&szlig;&yuml;", "\xA0\x99\xAF\xCC\xCD\xD7\xDF\xFF"},
      {"&sup1;&sup2;&frac34;&notin;", "\xB9\xB2\xBE\xAC"},
  };
  for (auto [text, expected] : cases) EXPECT_EQ(KvsDecodeEntities(text), expected);

  const std::string unchanged = "&AMP; &amp &#x41; &#00000000000065; &ampxxxxxxxxxxxx; &; &# &";
  std::string text = unchanged;
  EXPECT_EQ(KvsDecodeEntities(text), unchanged);
}

}  // namespace
}  // namespace quorvant
