#include "engine/core/base/encodings.h"

#include <algorithm>
#include <cstdint>

namespace quorvant {
namespace {

constexpr size_t kNone = std::string_view::npos;
constexpr std::string_view kBase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Base64 writes each group of three bytes as four digits of six bits.
constexpr size_t kGroupBytes = 3;
constexpr size_t kGroupDigits = 4;
constexpr size_t kDigitBits = 6;

char At(std::string_view text, size_t index) { return index < text.size() ? text[index] : '\0'; }

// The byte that the two hexadecimal digits behind `index` stand for.
char HexByteAfter(std::string_view text, size_t index) {
  return static_cast<char>(KvsHexDigitValue(At(text, index + 1)) * 16 +
                           KvsHexDigitValue(At(text, index + 2)));
}

void AppendQuotedPrintable(std::string& output, std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '=') {
      output += HexByteAfter(text, i);
      i += 2;
    } else {
      output += text[i] == '_' ? ' ' : text[i];
    }
  }
}

// Padding, like any foreign character, is worth 0, and bytes of 0 are left out.
void AppendBase64(std::string& output, std::string_view text) {
  for (size_t start = 0; start < text.size(); start += kGroupDigits) {
    size_t group = 0;
    for (size_t i = 0; i < kGroupDigits; ++i) {
      const size_t digit = kBase64Alphabet.find(At(text, start + i));
      group = group << kDigitBits | (digit == kNone ? 0 : digit);
    }
    for (const int shift : {16, 8, 0}) {
      if (const auto byte = static_cast<char>(group >> shift); byte != '\0') output += byte;
    }
  }
}

// Takes "charset?E?text?=" off `rest` and appends what it stands for. False when it is malformed.
bool AppendEncodedWord(std::string& output, std::string_view& rest) {
  const size_t mark = rest.find('?');
  if (mark == kNone) return false;
  const size_t start = mark + 3;
  const size_t end = rest.find("?=", start);
  if (end == kNone) return false;

  const char encoding = KvsLowerAscii(rest[mark + 1]);
  if (encoding != 'q' && encoding != 'b') return false;
  (encoding == 'q' ? AppendQuotedPrintable : AppendBase64)(output, rest.substr(start, end - start));
  rest.remove_prefix(end + 2);
  return true;
}

// Where the path begins in a URL without its query: behind the scheme and the host, if it has them.
size_t PathStart(std::string_view url) {
  const size_t first = url.find_first_of(":/");
  if (first == kNone || url[first] != ':') return 0;
  const size_t start = first + 1;
  return url.substr(start).starts_with("//") ? std::min(url.find('/', start + 2), url.size()) : start;
}

void DropLastSegment(std::string& path) {
  // A "." is no level of its own.
  while (path.ends_with("/.")) path.resize(path.size() - 2);
  const size_t slash = path.rfind('/');
  path.resize(slash == kNone ? 0 : slash);
}

// Turns "%XX" into its byte, and "+" into `plus`.
std::string Unescape(std::string_view text, char plus) {
  std::string output;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && KvsIsHexDigit(At(text, i + 1)) && KvsIsHexDigit(At(text, i + 2))) {
      output += HexByteAfter(text, i);
      i += 2;
    } else {
      output += text[i] == '+' ? plus : text[i];
    }
  }
  return output;
}

// Where a URL's pieces end, for the decoding of escapes: a "." or ".." between them would be a dot segment.
constexpr std::string_view kPieceEnds = "/?#";

bool IsUnreserved(char c) {
  return KvsIsAsciiLetter(c) || KvsIsDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

// Whether `c` behind `output` would finish an escape that the next decoding would read: behind a "%", or a
// "%" and one hex digit, a hex digit stays escaped, so that decoding twice gives what decoding once does.
bool BeginsAnEscape(std::string_view output, char c) {
  if (!KvsIsHexDigit(c)) return false;
  const size_t size = output.size();
  return (size >= 1 && output[size - 1] == '%') ||
         (size >= 2 && output[size - 2] == '%' && KvsIsHexDigit(output[size - 1]));
}

// Where the query begins: a "?" or "#" in front of the "@" of a login that has a password belongs to the
// password, as the parser takes it, and begins no query.
size_t QueryStart(std::string_view url, size_t from) {
  size_t search = from;
  if (url.substr(from).starts_with("//")) {
    const std::string_view rest = url.substr(from + 2);
    const std::string_view up_to_slash = rest.substr(0, rest.find('/'));
    const size_t at = up_to_slash.rfind('@');
    if (at != kNone && up_to_slash.find(':') < up_to_slash.find_first_of("?#")) search = from + 2 + at;
  }
  return url.find_first_of("?#", search);
}

// Appends `piece` with its escapes of unreserved characters decoded, or as written when it would then be a
// dot segment, which the escapes kept from the parser that resolves such segments; but the last piece of a
// prefix's path may begin a longer name, and a piece of the query is no segment: they are decoded whatever
// they become.
void AppendDecodedPiece(std::string& output, std::string_view piece, bool whole) {
  const size_t start = output.size();
  for (size_t i = 0; i < piece.size(); ++i) {
    const bool escape = piece[i] == '%' && KvsIsHexDigit(At(piece, i + 1)) && KvsIsHexDigit(At(piece, i + 2));
    if (escape && IsUnreserved(HexByteAfter(piece, i)) && !BeginsAnEscape(output, HexByteAfter(piece, i))) {
      output += HexByteAfter(piece, i);
      i += 2;
    } else {
      output += piece[i];
    }
  }
  const std::string_view decoded = std::string_view(output).substr(start);
  if (!whole && (decoded == "." || decoded == "..")) output.replace(start, kNone, piece);
}

}  // namespace

std::string KvsUnescapeUrl(std::string_view text) { return Unescape(text, ' '); }

std::string KvsUnescapePath(std::string_view text) { return Unescape(text, '+'); }

std::string& KvsDecodeUnreserved(std::string& url, KvsDecodeMode mode) {
  // Most URLs hold no escape, and are passed at the cost of this one search.
  if (url.find('%') == kNone) return url;
  // A colon in the first piece ends the scheme, which no escape may make.
  const size_t colon = url.find(':');
  const size_t from = colon < url.find_first_of(kPieceEnds) ? colon + 1 : 0;
  const size_t percent = url.find('%', from);
  if (percent == kNone) return url;
  const size_t piece_end = url.find_last_of(kPieceEnds, percent);
  size_t start = piece_end == kNone || piece_end < from ? from : piece_end + 1;
  std::string output = url.substr(0, start);
  output.reserve(url.size());
  const size_t query = QueryStart(url, from);
  while (start <= url.size()) {
    const size_t end = std::min(url.find_first_of(kPieceEnds, start), url.size());
    AppendDecodedPiece(output, std::string_view(url).substr(start, end - start),
                       mode == kDecodePattern || (query != kNone && start > query) ||
                           (mode == kDecodePrefix && end == url.size()));
    if (end < url.size()) output += url[end];
    start = end + 1;
  }
  url = std::move(output);
  return url;
}

std::string KvsPercentEncode(std::string_view text, bool (*escapes)(char)) {
  std::string output;
  for (const char c : text) {
    if (escapes(c)) {
      output += KvsFormat("%%%02X", static_cast<unsigned char>(c));
    } else {
      output += c;
    }
  }
  return output;
}

bool KvsIsUrlSpecial(char c) { return std::string_view("%&<>+[](){}/?#'\"\\;,").find(c) != kNone; }

std::string KvsEscapeUrl(std::string_view text) {
  std::string output = KvsPercentEncode(text, KvsIsUrlSpecial);
  std::replace(output.begin(), output.end(), ' ', '+');
  return output;
}

std::string KvsEscapeHtml(std::string_view text) {
  constexpr std::string_view kEscaped = "&\"<>";
  constexpr std::string_view kEntities[] = {"&amp;", "&quot;", "&lt;", "&gt;"};
  std::string output;
  for (const char c : text) {
    if (const size_t index = kEscaped.find(c); index != kNone) {
      output += kEntities[index];
    } else {
      output += c;
    }
  }
  return output;
}

std::string KvsEncodeBase64(std::string_view bytes) {
  std::string output;
  for (size_t start = 0; start < bytes.size(); start += kGroupBytes) {
    size_t group = 0;
    for (size_t i = 0; i < kGroupBytes; ++i) group = group << 8 | static_cast<uint8_t>(At(bytes, start + i));
    for (size_t i = 0; i < kGroupDigits; ++i) {
      const size_t digit = (group >> (kDigitBits * (kGroupDigits - 1 - i))) % kBase64Alphabet.size();
      output += start + i <= bytes.size() ? kBase64Alphabet[digit] : '=';
    }
  }
  return output;
}

std::string KvsDecodeMimeWords(std::string_view text) {
  std::string output;
  do {
    const size_t word = text.find("=?");
    output += text.substr(0, word);
    if (word == kNone) break;
    text.remove_prefix(word + 2);
  } while (AppendEncodedWord(output, text));
  output.resize(KvsUntilNul(output).size());
  return output;
}

std::string& KvsRemoveDotDot(std::string& url) {
  if (url.find("/..") == kNone) return url;
  const std::string_view before_query = std::string_view(url).substr(0, url.find('?'));
  const size_t start = PathStart(before_query);
  const std::string_view path = before_query.substr(start);
  if (path.starts_with("../")) return url;

  std::string kept;
  for (std::string_view rest = path; !rest.empty();) {
    const std::string_view segment = rest.substr(0, rest.find('/', 1));
    rest.remove_prefix(segment.size());
    if (segment != "/..") {
      kept += segment;
      continue;
    }
    DropLastSegment(kept);
    if (rest.empty()) kept += '/';
  }
  // Right behind the scheme, two slashes would make a host of the next segment.
  const bool follows_scheme = start > 0 && start == url.find(':') + 1;
  while (follows_scheme && kept.starts_with("//")) kept.erase(0, 1);
  return url.replace(start, path.size(), kept);
}

}  // namespace quorvant
