/*
 * Formats, trims, splits, expands and matches text. The functions that take the next token or
 * argument shorten the caller's view from the front, so calling them until they return none walks
 * through the whole text. Trimming and tokens give views into the caller's characters, which must
 * outlive them, while squeezing and deleting change the string in place. Both wildcard matches
 * share one matcher and differ only in how they compare two characters.
 */
#include "engine/core/base/text.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>

namespace quorvant {
namespace {

constexpr size_t kNone = std::string_view::npos;
constexpr std::string_view kDigits = "0123456789";

bool Contains(std::string_view set, char c) { return set.find(c) != kNone; }

// Only the latest "*" is ever retried: whatever an earlier one could take, it can take too. That
// bounds the work by the product of the two lengths.
template <typename Equal>
int MatchWildcards(std::string_view text, std::string_view pattern, Equal equal) {
  size_t in_text = 0;
  size_t in_pattern = 0;
  size_t retry_text = 0;
  size_t retry_pattern = kNone;
  while (in_text < text.size()) {
    const bool pattern_left = in_pattern < pattern.size();
    if (pattern_left && pattern[in_pattern] == '*') {
      // Remembers where to resume: behind the star in the pattern, and at the first character that
      // it might take. A star that ends the pattern takes all the rest.
      retry_pattern = ++in_pattern;
      retry_text = in_text;
      if (retry_pattern == pattern.size()) return 0;
    } else if (pattern_left && (pattern[in_pattern] == '?' || equal(pattern[in_pattern], text[in_text]))) {
      ++in_pattern;
      ++in_text;
    } else if (retry_pattern != kNone) {
      // Lets the star take one more character and tries again. For "abcbd" against "a*bd", the
      // first "b" fits but "c" is no "d", so the star grows until "bd" meets the end.
      in_pattern = retry_pattern;
      in_text = ++retry_text;
    } else {
      return 1;
    }
  }
  // The text is used up, so only stars may remain in the pattern. "ab" against "ab*" gives 0, and
  // against "abc" gives -1, which sets it apart from the 1 of a real mismatch.
  return pattern.find_first_not_of('*', in_pattern) == kNone ? 0 : -1;
}

// Takes the next character, escaped character or "$n" off `pattern` and gives what it stands for.
std::string_view NextExpansion(std::string_view& pattern, std::span<const std::string_view> arguments) {
  std::string_view piece = pattern.substr(0, 1);
  // `pattern` must not be empty here; the loop in KvsExpandArgs checks that.
  pattern.remove_prefix(1);
  if (piece == "\\") {
    // The character behind a backslash stands for itself, so "\\$" gives a dollar sign. A
    // backslash at the very end gives nothing.
    piece = pattern.substr(0, 1);
    pattern.remove_prefix(piece.size());
  } else if (piece == "$") {
    // All digits in a row belong to the number: "$12" is argument 12, not argument 1 and a "2". A
    // number beyond the arguments expands to nothing.
    const std::string_view digits = pattern.substr(0, pattern.find_first_not_of(kDigits));
    pattern.remove_prefix(digits.size());
    const auto number = static_cast<size_t>(KvsToInt(digits));
    piece = number >= 1 && number <= arguments.size() ? arguments[number - 1] : "";
  }
  return piece;
}

}  // namespace

std::string KvsFormat(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::string text = KvsFormatList(format, arguments);
  va_end(arguments);
  return text;
}

std::string KvsFormatList(const char* format, va_list arguments) {
  constexpr size_t kUsualSize = 512;
  std::array<char, kUsualSize> buffer;
  va_list first_try;
  // vsnprintf uses up the list it is given, so the first try gets a copy and the second pass can
  // still read the original.
  va_copy(first_try, arguments);
  const int written = std::vsnprintf(buffer.data(), buffer.size(), format, first_try);
  va_end(first_try);

  const auto length = static_cast<size_t>(std::max(written, 0));
  // The NUL needs a place too: 511 characters fit in the buffer, 512 take the second pass. A
  // formatting error has become length 0 and gives an empty string.
  if (length < buffer.size()) return {buffer.data(), length};
  std::string text(length, '\0');
  std::vsnprintf(text.data(), length + 1, format, arguments);
  return text;
}

std::string KvsLowerAscii(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = KvsLowerAscii(c);
  return lowered;
}

bool KvsHoldsBlankOrControl(std::string_view text) {
  return std::any_of(text.begin(), text.end(), KvsIsBlankOrControl);
}

size_t KvsFindNoCase(std::string_view text, std::string_view part) {
  // Adding on the left, rather than subtracting the sizes, avoids wrapping around when `part` is
  // longer than `text`.
  for (size_t at = 0; at + part.size() <= text.size(); ++at) {
    if (KvsStartsWithNoCase(text.substr(at), part)) return at;
  }
  return kNone;
}

std::optional<int> KvsLeadingNumber(std::string_view text) {
  text = KvsTrimSetLeft(text, " \t\r\n\v\f");
  const bool negative = text.starts_with('-');
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || !KvsIsDigit(text.front())) return std::nullopt;

  int64_t value = 0;
  for (const char c : text) {
    // Stopping once the value exceeds INT_MAX keeps the 64-bit sum from overflowing, however many
    // digits follow. The clamp then does the rest: "99999999999" gives INT_MAX.
    if (!KvsIsDigit(c) || value > INT_MAX) break;
    value = value * 10 + (c - '0');
  }
  return static_cast<int>(std::clamp<int64_t>(negative ? -value : value, INT_MIN, INT_MAX));
}

std::string_view KvsTrimSet(std::string_view text, std::string_view set) {
  return KvsTrimSetLeft(KvsTrimSetRight(text, set), set);
}

std::string_view KvsTrimSetLeft(std::string_view text, std::string_view set) {
  // When every character is in the set the search gives npos, and substr would throw without the
  // min.
  return text.substr(std::min(text.find_first_not_of(set), text.size()));
}

std::string_view KvsTrimSetRight(std::string_view text, std::string_view set) {
  const size_t last = text.find_last_not_of(set);
  return text.substr(0, last == kNone ? 0 : last + 1);
}

std::optional<std::string_view> KvsNextToken(std::string_view& rest, std::string_view delimiters) {
  rest = KvsTrimSetLeft(rest, delimiters);
  if (rest.empty()) return std::nullopt;
  const std::string_view token = rest.substr(0, rest.find_first_of(delimiters));
  // Takes just one delimiter behind the token; the next call skips the others. "a,,b" leaves ",b"
  // and yields no empty token.
  rest.remove_prefix(std::min(token.size() + 1, rest.size()));
  return token;
}

std::optional<std::string> KvsNextConfigArg(std::string_view& rest) {
  rest = KvsTrimSetLeft(rest, kWhiteSpace);
  if (rest.empty()) return std::nullopt;

  std::string_view enders = kWhiteSpace;
  if (rest.front() == '"' || rest.front() == '\'') {
    // Inside quotes only the same quote ends the argument, so blanks belong to it. A pair of
    // quotes with nothing between gives an empty argument, not none.
    enders = rest.substr(0, 1);
    rest.remove_prefix(1);
  }
  std::string argument;
  bool escaped = false;
  while (!rest.empty()) {
    const char c = rest.front();
    rest.remove_prefix(1);
    if (!escaped && Contains(enders, c)) break;
    // True only for a backslash that is not itself escaped. It is dropped and the next character
    // is kept whatever it is, so two backslashes give one and an escaped quote ends nothing.
    escaped = !escaped && c == '\\';
    if (!escaped) argument += c;
  }
  return argument;
}

std::string& KvsDeleteChars(std::string& text, std::string_view set) {
  std::erase_if(text, [set](char c) { return Contains(set, c); });
  return text;
}

std::string& KvsSqueezeBlanks(std::string& text, std::string_view set) {
  size_t length = 0;
  bool gap = false;
  for (const char c : text) {
    if (Contains(set, c)) {
      // A gap at the start is ignored, and one at the end is never written, because a blank is put
      // only before a following character. Writing never overtakes reading, so the string can be
      // its own target.
      gap = length > 0;
      continue;
    }
    if (gap) text[length++] = ' ';
    text[length++] = c;
    gap = false;
  }
  text.resize(length);
  return text;
}

std::string KvsExpandArgs(size_t size, std::string_view pattern, std::span<const std::string_view> arguments,
                          bool* cut) {
  // The max keeps the subtraction from wrapping for sizes below 2.
  const size_t limit = std::max<size_t>(size, 2) - 2;
  std::string output;
  bool fits = true;
  while (fits && !pattern.empty()) {
    const std::string_view piece = NextExpansion(pattern, arguments);
    // A piece goes in whole or not at all. With size 6 the limit is 4, so "ab$1" with "xyz" stops
    // at "ab" and reports a cut.
    fits = output.size() + piece.size() <= limit;
    if (fits) output += piece;
  }
  if (cut != nullptr) *cut = !fits;
  return output;
}

int KvsWildcardMatch(std::string_view text, std::string_view pattern) {
  return MatchWildcards(text, pattern, [](char a, char b) { return a == b; });
}

int KvsWildcardMatchNoCase(std::string_view text, std::string_view pattern) {
  return MatchWildcards(text, pattern, [](char a, char b) { return KvsLowerAscii(a) == KvsLowerAscii(b); });
}

}  // namespace quorvant
