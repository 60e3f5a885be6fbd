// Conversions between forms of text: URL escapes, HTML escapes, base64, encoded header words, ".." in paths.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/base/text.h"

namespace quorvant {

constexpr bool KvsIsHexDigit(char c) {
  return KvsIsDigit(c) || (KvsLowerAscii(c) >= 'a' && KvsLowerAscii(c) <= 'f');
}

/// 0 for a character that is no hexadecimal digit.
constexpr int KvsHexDigitValue(char c) {
  if (!KvsIsHexDigit(c)) return 0;
  return KvsIsDigit(c) ? c - '0' : KvsLowerAscii(c) - 'a' + 10;
}

/// Turns "%XX" into its byte, which may be NUL, and "+" into a blank. Any other "%" is copied.
std::string KvsUnescapeUrl(std::string_view text);

/// The same, but "+" stays a plus sign, as it is in a path.
std::string KvsUnescapePath(std::string_view text);

/// What KvsDecodeUnreserved is given: a whole URL; a prefix of URLs (a robots.txt rule, a Server or Alias
/// prefix), whose last piece may begin a longer name (the "%2E" of "%2Ehtaccess"); or a wildcard pattern,
/// any of whose pieces may lie in a path or in a query, or begin or end a longer name, so that each is
/// decoded whatever it becomes. A URL that keeps a dot segment of its path escaped is refused before any
/// request.
enum KvsDecodeMode : int { kDecodeUrl = 0, kDecodePrefix = 1, kDecodePattern = 2 };

/// Turns each escape of a letter, a digit, "-", ".", "_" or "~" into that character, so that a URL has one
/// spelling: RFC 3986 names both the same. Every other escape stays as it is written. So does the scheme,
/// and so does a segment of the path that would become "." or "..", which would then be a dot segment that a
/// parser resolves: escaped, it reaches the check that refuses such segments. The last piece of a prefix's
/// path is decoded whatever it becomes, so that it takes the names that it begins as they are listed; and so
/// is the query, in which nothing resolves dot segments, in a URL and a prefix alike.
std::string& KvsDecodeUnreserved(std::string& url, KvsDecodeMode mode = kDecodeUrl);

/// Turns each byte that `escapes` selects into "%XX".
std::string KvsPercentEncode(std::string_view text, bool (*escapes)(char));

/// Whether `c` is one of %&<>+[](){}/?#'"\;, which mean something in a URL or in the markup around one.
bool KvsIsUrlSpecial(char c);

/// Turns each of those into "%XX", and a blank into "+".
std::string KvsEscapeUrl(std::string_view text);

/// Turns & " < > into their entities. The apostrophe is not escaped.
std::string KvsEscapeHtml(std::string_view text);

/// Base64 with padding and without line breaks.
std::string KvsEncodeBase64(std::string_view bytes);

/// Decodes the encoded words (RFC 2047) of a header value, without converting their character set. The
/// result ends before a malformed word, and at an encoded NUL.
std::string KvsDecodeMimeWords(std::string_view text);

/// Removes each ".." segment of a path together with the segment before it, never climbing above the root.
/// `url` is a path, which may have "scheme:" or "scheme://host" before it and a query behind it; those stay
/// as they are, and so does a path that begins with "..".
std::string& KvsRemoveDotDot(std::string& url);

}  // namespace quorvant
