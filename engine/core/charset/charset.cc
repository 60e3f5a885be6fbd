/*
 * Describes each single-byte charset in a table computed at compile time, and changes case or
 * recodes text by looking bytes up in 256-entry maps. An entry grows from one string of letters:
 * the case maps pair its two halves, and the word flags and ranges mark its letters beside the
 * ASCII letters and digits. Case changes use the maps stored in the table, while recoding builds a
 * fresh map from the letters of two entries. Text is rewritten byte for byte, so its length stays
 * the same.
 */
#include "engine/core/charset/charset.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>

#include "engine/core/base/text.h"
#include "engine/core/charset/letters.h"

namespace quorvant {
namespace {

constexpr bool kWithCase = true;
constexpr bool kCaseless = false;

// Where char is signed, a letter from 0x80 up would be a negative index without this cast.
constexpr uint8_t Byte(char c) { return static_cast<uint8_t>(c); }

constexpr KvsByteMap Identity() {
  KvsByteMap map{};
  std::iota(map.begin(), map.end(), 0);
  return map;
}

// Starts from the identity, so a byte without a partner in the other case maps to itself.
constexpr void FillCaseMaps(KvsCharset& set) {
  set.lower = set.upper = Identity();
  for (char capital = 'A'; capital <= 'Z'; ++capital) {
    set.lower[Byte(capital)] = Byte(KvsLowerAscii(capital));
    set.upper[Byte(KvsLowerAscii(capital))] = Byte(capital);
  }
  if (!set.has_case) return;

  // Letter i of the first half pairs with letter i of the second: in a string of 64 letters, 0
  // goes with 32.
  const std::string_view capitals = set.letters.substr(0, set.letters.size() / 2);
  const std::string_view smalls = set.letters.substr(capitals.size());
  for (size_t i = 0; i < capitals.size(); ++i) {
    set.lower[Byte(capitals[i])] = Byte(smalls[i]);
    // Several forms may share one small letter; the first is its plain capital.
    if (smalls.find(smalls[i]) == i) set.upper[Byte(smalls[i])] = Byte(capitals[i]);
  }
}

constexpr void FillWordCharacters(KvsCharset& set) {
  for (char c = '0'; c <= 'z'; ++c) set.in_word[Byte(c)] = KvsIsDigit(c) || KvsIsAsciiLetter(c);
  for (const char letter : set.letters) set.in_word[Byte(letter)] = true;

  // Starting at 1 keeps byte - 1 inside the array. A word byte behind a non-word byte opens a
  // range, and each word byte moves the end of the newest range. ASCII alone gives 0-9, A-Z and
  // a-z.
  for (size_t byte = 1; byte < set.in_word.size(); ++byte) {
    if (!set.in_word[byte]) continue;
    if (!set.in_word[byte - 1]) set.ranges[set.range_count++].lo = static_cast<uint8_t>(byte);
    set.ranges[set.range_count - 1].hi = static_cast<uint8_t>(byte);
  }
  // hi - lo is 25 for the ASCII letter ranges and 9 for the digits, so the digits go behind both.
  // Ranges of equal width come in no particular order.
  std::sort(set.ranges.begin(), set.ranges.begin() + set.range_count,
            [](KvsByteRange a, KvsByteRange b) { return a.hi - a.lo > b.hi - b.lo; });
}

constexpr KvsCharset Describe(KvsCharsetId id, std::string_view letters, bool has_case) {
  KvsCharset set{.charset = id, .letters = letters, .has_case = has_case};
  FillCaseMaps(set);
  FillWordCharacters(set);
  return set;
}

std::span<char> Translate(std::span<char> text, const KvsByteMap& map) {
  for (char& c : text) c = static_cast<char>(map[Byte(c)]);
  return text;
}

}  // namespace

// Entry i must describe id i, because KvsCharsetOf indexes by id. The extern declaration in the
// header gives this constexpr table the external linkage that other files need. Entries that share
// a letter string, such as windows-1257 and iso-8859-13, recode into each other unchanged.
constexpr std::array<KvsCharset, kCharsetCount> Charset = {
    Describe(kCharsetAscii, "", kWithCase),
    Describe(kCharsetKoi8r, kKoi8rLetters, kWithCase),
    Describe(kCharsetWindows1251, kWindows1251Letters, kWithCase),
    Describe(kCharsetCp866, kCp866Letters, kWithCase),
    Describe(kCharsetMacCyrillic, kMacCyrillicLetters, kWithCase),
    Describe(kCharsetIso8859_5, kIso8859_5Letters, kWithCase),
    Describe(kCharsetIso8859_1, kIso8859_1Letters, kWithCase),
    Describe(kCharsetWindows1250, kWindows1250Letters, kWithCase),
    Describe(kCharsetIso8859_2, kIso8859_2Letters, kWithCase),
    Describe(kCharsetWindows1256, kArabicLetters, kCaseless),
    Describe(kCharsetIso8859_7, kIso8859_7Letters, kWithCase),
    Describe(kCharsetWindows1253, kWindows1253Letters, kWithCase),
    Describe(kCharsetWindows1257, kBalticLetters, kWithCase),
    Describe(kCharsetIso8859_13, kBalticLetters, kWithCase),
    Describe(kCharsetIso8859_4, kIso8859_4Letters, kWithCase),
    Describe(kCharsetIso8859_8, kHebrewLetters, kCaseless),
    Describe(kCharsetWindows1255, kHebrewLetters, kCaseless),
    Describe(kCharsetIso8859_9, kTurkishLetters, kWithCase),
    Describe(kCharsetWindows1254, kTurkishLetters, kWithCase),
};

int KvsInitCharsets() {
  for (int index = 0; index < kCharsetCount; ++index) {
    // An entry out of place would hand the maps of another charset to whoever asks for this id.
    if (Charset[index].charset == index) continue;
    std::fprintf(stderr,
                 "Internal Error in charset\n"
                 "Charset[i].charset !=i :\n"
                 "%d !=  %d\n"
                 "Badly formed Charset[i] variable\n",
                 index, Charset[index].charset);
    std::exit(1);
  }
  return 0;
}

std::span<char> KvsLowerInCharset(std::span<char> text, int id) {
  return Translate(text, KvsCharsetOf(id).lower);
}

std::span<char> KvsUpperInCharset(std::span<char> text, int id) {
  return Translate(text, KvsCharsetOf(id).upper);
}

std::string KvsLowered(std::string_view text, int id) {
  std::string lowered(text);
  KvsLowerInCharset(lowered, id);
  return lowered;
}

std::span<char> KvsRecodeText(std::span<char> text, int from, int to) {
  const std::string_view source = KvsCharsetOf(from).letters;
  const std::string_view target = KvsCharsetOf(to).letters;
  // Letters can be paired by position only when both strings are equally long. us-ascii has no
  // letters, so text going between it and a charset with letters stays as it is.
  if (source.size() != target.size() || source == target) return text;

  KvsByteMap map = Identity();
  // A sign or a blank left as it is may be a letter of the target, and glue the words beside it.
  const auto& is_source_letter = KvsCharsetOf(from).in_word;
  const auto& is_target_letter = KvsCharsetOf(to).in_word;
  // This loop touches only bytes that are no letters of the source, and the next one only its
  // letters, so neither undoes the other.
  for (size_t byte = kFirstHighByte; byte < map.size(); ++byte) {
    if (is_target_letter[byte] && !is_source_letter[byte]) map[byte] = ' ';
  }
  for (size_t i = 0; i < source.size(); ++i) {
    // A source letter below 0x80 keeps its byte, or plain ASCII text would change too.
    if (source[i] != target[i] && Byte(source[i]) >= kFirstHighByte) map[Byte(source[i])] = Byte(target[i]);
  }
  // One pass through the finished map recodes each byte once: if A goes to B and B to C, an A ends
  // as B. The returned span still includes the untouched bytes from the NUL on.
  Translate(text.first(KvsUntilNul({text.data(), text.size()}).size()), map);
  return text;
}

}  // namespace quorvant
