// The single-byte character sets: their names, letters, case maps, and recoding between them. All are ASCII
// below 0x80. Every function takes an unknown id for us-ascii.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quorvant {

enum KvsCharsetId : int {
  kCharsetAscii = 0,
  kCharsetKoi8r = 1,
  kCharsetWindows1251 = 2,
  kCharsetCp866 = 3,
  kCharsetMacCyrillic = 4,
  kCharsetIso8859_5 = 5,
  kCharsetIso8859_1 = 6,
  kCharsetWindows1250 = 7,
  kCharsetIso8859_2 = 8,
  kCharsetWindows1256 = 9,
  kCharsetIso8859_7 = 10,
  kCharsetWindows1253 = 11,
  kCharsetWindows1257 = 12,
  kCharsetIso8859_13 = 13,
  kCharsetIso8859_4 = 14,
  kCharsetIso8859_8 = 15,
  kCharsetWindows1255 = 16,
  kCharsetIso8859_9 = 17,
  kCharsetWindows1254 = 18,
};
inline constexpr int kCharsetCount = 19;
inline constexpr uint8_t kFirstHighByte = 0x80;

constexpr bool KvsIsCyrillic(int id) { return id >= kCharsetKoi8r && id <= kCharsetIso8859_5; }

using KvsByteMap = std::array<uint8_t, 256>;

struct KvsByteRange {
  uint8_t lo = 0;
  uint8_t hi = 0;
};

struct KvsCharset {
  int32_t charset = 0;  ///< Its id, and its index in `Charset`.
  /// With case: the capitals, then the small letter of each. Recoding pairs letters by their position.
  std::string_view letters;
  bool has_case = false;
  KvsByteMap lower{};
  KvsByteMap upper{};
  uint8_t range_count = 0;
  std::array<KvsByteRange, 129> ranges{};  ///< The word characters, widest range first.
  std::array<bool, 256> in_word{};         ///< The same for each byte, for the tokenizers.
};

/// Built by the compiler, so any thread may read it at any time.
extern const std::array<KvsCharset, kCharsetCount> Charset;

inline const KvsCharset& KvsCharsetOf(int id) {
  return Charset[id >= 0 && id < kCharsetCount ? id : kCharsetAscii];
}

/// Checks the table, and ends the process with status 1 if it is out of order. Returns 0.
int KvsInitCharsets();

/// The id of a name or alias in any letter case; us-ascii for an unknown one.
int KvsLookupCharset(std::string_view name);

/// The canonical name; none for an unknown id.
std::optional<std::string_view> KvsGetCharsetName(int id);

/// Change the case of `text` in place.
std::span<char> KvsLowerInCharset(std::span<char> text, int id);
std::span<char> KvsUpperInCharset(std::span<char> text, int id);

/// A copy of `text` in lower case.
std::string KvsLowered(std::string_view text, int id);

/// Recodes the letters of `text`, up to its first NUL, in place; a byte from 0x80 up that is no letter of
/// `from` but would be one of `to` becomes a blank. Nothing changes between two charsets whose numbers of
/// letters differ.
std::span<char> KvsRecodeText(std::span<char> text, int from, int to);

/// Whether `byte` is an ASCII letter or digit, or a letter of the charset.
inline bool KvsIsWordChar(char byte, int id) { return KvsCharsetOf(id).in_word[static_cast<uint8_t>(byte)]; }

}  // namespace quorvant
