#include "engine/core/charset/guesser.h"

#include <algorithm>
#include <cstdint>

#include "engine/core/base/text.h"
#include "engine/core/charset/charset.h"
#include "engine/core/charset/guesser_tables.h"

namespace quorvant {
namespace {

constexpr int kCellBits = 2;
constexpr int kCellsAByte = 4;
constexpr KvsPairScore kCellScores[] = {kPairRare, kPairPossible, kPairCommon, kPairImpossible};

bool IsHigh(char c) { return static_cast<uint8_t>(c) >= kFirstHighByte; }

uint8_t ToIso8859_5(int charset, char c) {
  const auto byte = static_cast<uint8_t>(c);
  const bool mapped = IsHigh(c) && charset >= kCharsetKoi8r && charset < kCharsetIso8859_5;
  return mapped ? kToIso8859_5[charset - kCharsetKoi8r][byte - kFirstHighByte] : byte;
}

// Whether `text`, which follows `previous`, has no impossible pair and no long run of unusual ones.
bool ReadsWell(int charset, char previous, std::string_view text) {
  constexpr int kMaxBadness = 3;
  int badness = 0;
  for (const char byte : text) {
    if (static_cast<uint8_t>(byte) > kFirstHighByte) {
      const KvsPairScore score = KvsScoreBytePair(charset, previous, byte);
      // What a pair falls short of a common one adds up, until a common one comes.
      badness = score == kPairCommon ? 0 : badness + kPairCommon - score;
      if (badness > kMaxBadness) return false;
    }
    previous = byte;
  }
  return true;
}

int64_t Rate(int charset, std::string_view text) {
  int64_t sum = 0;
  char previous = ' ';
  for (const char byte : text) {
    sum += KvsScoreBytePair(charset, previous, byte);
    previous = byte;
  }
  return sum;
}

// The charset in which `text` rates highest. A tie goes to `expected`, then to the lowest id.
int BestCharset(std::string_view text, int expected) {
  int best = expected;
  int64_t best_sum = Rate(expected, text);
  for (int charset = kCharsetKoi8r; KvsIsCyrillic(charset); ++charset) {
    if (charset == expected) continue;
    if (const int64_t sum = Rate(charset, text); sum > best_sum) {
      best = charset;
      best_sum = sum;
    }
  }
  return best;
}

}  // namespace

KvsPairScore KvsScoreBytePair(int charset, char previous, char byte) {
  const int row = kPreviousClass[ToIso8859_5(charset, previous)];
  const int column = kCurrentClass[ToIso8859_5(charset, byte)];
  const unsigned cells = kPairCells[row][column / kCellsAByte] >> (kCellBits * (column % kCellsAByte));
  return kCellScores[cells % std::size(kCellScores)];
}

int KvsGuessCharset(std::string_view text, int given) {
  if (given > kCharsetIso8859_5) return given;
  text = KvsUntilNul(text);
  const auto first = static_cast<size_t>(std::find_if(text.begin(), text.end(), IsHigh) - text.begin());
  if (first == text.size()) return given;

  const int expected = std::max<int>(given, kCharsetKoi8r);
  if (ReadsWell(expected, first > 0 ? text[first - 1] : ' ', text.substr(first))) return given;
  return BestCharset(text.substr(first + 1), expected);
}

int KvsGuessSourceCharset(std::string_view text, int given, int local) {
  if (!KvsIsCyrillic(local)) return given;
  const int guess = KvsGuessCharset(text, given);
  // Without a given charset, koi8-r text comes back as us-ascii, from which nothing would be recoded.
  return guess != kCharsetAscii ? guess : KvsGuessCharset(text, local);
}

}  // namespace quorvant
