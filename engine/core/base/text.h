// Small operations on byte strings. Case is ASCII case, whatever the locale; bytes of 0x80 and
// above are ordinary characters.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quorvant {

inline constexpr std::string_view kWhiteSpace = " \t\r\n";

/// printf into a string.
std::string KvsFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string KvsFormatList(const char* format, va_list arguments) __attribute__((format(printf, 1, 0)));

constexpr bool KvsIsDigit(char c) { return c >= '0' && c <= '9'; }

constexpr bool KvsIsControl(char c) { return static_cast<unsigned char>(c) < ' ' || c == '\x7F'; }

constexpr bool KvsIsBlankOrControl(char c) { return c == ' ' || KvsIsControl(c); }

/// Whether `text` holds such a byte, at which a reader of names or of requests would see it end.
bool KvsHoldsBlankOrControl(std::string_view text);

/// Whether `c` is one of kWhiteSpace.
constexpr bool KvsIsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

constexpr char KvsLowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
std::string KvsLowerAscii(std::string_view text);

constexpr bool KvsIsAsciiLetter(char c) { return KvsLowerAscii(c) >= 'a' && KvsLowerAscii(c) <= 'z'; }

constexpr bool KvsEqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (KvsLowerAscii(a[i]) != KvsLowerAscii(b[i])) return false;
  }
  return true;
}

constexpr bool KvsStartsWithNoCase(std::string_view text, std::string_view prefix) {
  return KvsEqualsNoCase(text.substr(0, prefix.size()), prefix);
}

/// The offset of the first `part` in `text`, or npos.
size_t KvsFindNoCase(std::string_view text, std::string_view part);

/// The decimal number that `text` begins with, after white space and an optional sign; none when
/// there is no digit. A number beyond the range of int gives the nearest int.
std::optional<int> KvsLeadingNumber(std::string_view text);

/// KvsLeadingNumber, or 0.
inline int KvsToInt(std::string_view text) { return KvsLeadingNumber(text).value_or(0); }

/// `text` up to its first NUL.
constexpr std::string_view KvsUntilNul(std::string_view text) { return text.substr(0, text.find('\0')); }

/// `text` without the characters of `set` at both ends, at its start, at its end.
std::string_view KvsTrimSet(std::string_view text, std::string_view set);
std::string_view KvsTrimSetLeft(std::string_view text, std::string_view set);
std::string_view KvsTrimSetRight(std::string_view text, std::string_view set);

/// Takes the next non-empty token off `rest`, which is left just behind the one delimiter that
/// ended it. None when only delimiters are left.
std::optional<std::string_view> KvsNextToken(std::string_view& rest, std::string_view delimiters);

/// Takes the next argument of a configuration line off `rest`. An argument ends at white space,
/// or, when it begins with a quote of either kind, at the same quote. A backslash makes the next
/// character ordinary. None when only white space is left.
std::optional<std::string> KvsNextConfigArg(std::string_view& rest);

/// Removes every character of `set` from `text`.
std::string& KvsDeleteChars(std::string& text, std::string_view set);

/// Drops the characters of `set` at both ends and turns each inner run of them into one blank.
std::string& KvsSqueezeBlanks(std::string& text, std::string_view set);

/// `pattern` with "$1", "$2"... replaced by `arguments` (other numbers by nothing); a backslash
/// makes the next character ordinary. The result holds at most `size` - 2 characters: it ends
/// before the first argument or character that does not fit, and `*cut` says whether it did.
/// The arguments are not quoted in any way.
std::string KvsExpandArgs(size_t size, std::string_view pattern, std::span<const std::string_view> arguments,
                          bool* cut = nullptr);

/// Matches `text` against `pattern`, where "?" is any character and "*" any run of them.
/// 0: it matches. 1: it differs before any "*". -1: the text ran out before the pattern did.
int KvsWildcardMatch(std::string_view text, std::string_view pattern);
int KvsWildcardMatchNoCase(std::string_view text, std::string_view pattern);

}  // namespace quorvant
