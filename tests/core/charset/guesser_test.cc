/*
 * Tests the charset guess in two ways: in bulk, on Russian text encoded in each Cyrillic charset,
 * and on single strings for which the given charset must stay or give way. The bulk test recodes
 * each sample to KOI8-R twice, once from the true charset and once from the guess, and compares
 * the texts. A wrong guess that yields the same text therefore counts as right.
 */
#include "engine/core/charset/guesser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "engine/core/charset/charset.h"
#include "tests/support/utf8.h"

namespace quorvant {
namespace {

// Samples of 30 words from the files that scripts/make-guesser-tables does not read.
std::vector<std::string> HeldOutSamples() {
  constexpr int kWords = 30;
  constexpr int kSamplesAFile = 100;
  std::vector<std::string> samples;
  for (const auto& entry : std::filesystem::directory_iterator("/usr/share/games/fortunes/ru")) {
    if (entry.path().filename().string() < "l" || entry.path().has_extension()) continue;
    std::ifstream file(entry.path());
    std::string sample;
    int words = 0;
    // The count is tested before the read, so a file gives at most 30 * 100 = 3000 words. A tail
    // of fewer than 30 words is dropped.
    for (std::string word; words < kWords * kSamplesAFile && file >> word;) {
      sample += word + ' ';
      const bool is_word = word != "%" && word != "--";
      // Separators stay in the sample but do not count towards its 30 words.
      if (is_word && ++words % kWords == 0) samples.push_back(std::exchange(sample, ""));
    }
  }
  return samples;
}

TEST(Guesser, BringsShortSamplesToTheRightText) {
  const std::vector<std::string> samples = HeldOutSamples();
  ASSERT_GT(samples.size(), 1000);
  for (int actual = kCharsetKoi8r; KvsIsCyrillic(actual); ++actual) {
    for (int given = kCharsetAscii; given <= kCharsetIso8859_5; ++given) {
      const auto right = std::ranges::count_if(samples, [&](const std::string& sample) {
        std::string text = FromUtf8(sample, actual);
        std::string expected = text;
        KvsRecodeText(expected, actual, kCharsetKoi8r);
        KvsRecodeText(text, KvsGuessCharset(text, given), kCharsetKoi8r);
        return text == expected;
      });
      // Whole numbers avoid rounding: of 1001 samples, at least 981 must come out right.
      EXPECT_GE(right * 100, samples.size() * 98) << "charset " << actual << " given as " << given;
    }
  }
}

TEST(Guesser, KeepsTheGivenCharsetWithoutAReasonToDoubtIt) {
  const std::string_view russian = "Мой дядя самых честных правил";
  const std::string windows = FromUtf8(russian, kCharsetWindows1251);
  EXPECT_EQ(KvsGuessCharset(windows, 0), kCharsetWindows1251);
  EXPECT_EQ(KvsGuessCharset(windows, kCharsetWindows1250), kCharsetWindows1250);
  EXPECT_EQ(KvsGuessCharset(FromUtf8(russian, kCharsetKoi8r), 0), 0);
  // The same Russian bytes gave Windows-1251 above; with a zero byte before them the charset stays
  // 0.
  EXPECT_EQ(KvsGuessCharset(std::string("ascii") + '\0' + windows, 0), 0);
  EXPECT_EQ(KvsGuessSourceCharset(windows, 0, kCharsetIso8859_9), 0);
}

}  // namespace
}  // namespace quorvant
