/*
 * Cuts text into runs of word characters by the per-byte flags of a charset. Each call shortens
 * the caller's view, so repeated calls walk through the text to its end. Document words are views,
 * while query words are copied into the caller's string.
 */
#include "engine/core/charset/tokenizer.h"

#include <algorithm>
#include <cstdint>

#include "engine/core/charset/charset.h"

namespace quorvant {
namespace {

// The length of the run of word characters, or of others, that `text` begins with.
size_t RunLength(std::string_view text, const KvsCharset& charset, bool in_word) {
  size_t length = 0;
  while (length < text.size() && charset.in_word[static_cast<uint8_t>(text[length])] == in_word) ++length;
  return length;
}

}  // namespace

std::optional<std::string_view> KvsNextWord(std::string_view& rest, int charset) {
  const KvsCharset& set = KvsCharsetOf(charset);
  rest.remove_prefix(RunLength(rest, set, false));
  if (rest.empty()) return std::nullopt;
  const std::string_view word = rest.substr(0, RunLength(rest, set, true));
  // Drops the separator too; the minimum covers a word that ends the text. "ab, c" leaves " c".
  rest.remove_prefix(std::min(word.size() + 1, rest.size()));
  return word;
}

KvsQueryToken KvsOperatorToken(char c) {
  switch (c) {
    case '&':
    case '+':
      return kTokenAnd;
    case '|':
      return kTokenOr;
    case '-':
    case '~':
      return kTokenNot;
    case '(':
      return kTokenOpen;
    case ')':
      return kTokenClose;
    default:
      return kTokenEnd;
  }
}

KvsQueryToken KvsNextQueryToken(std::string& word, std::string_view& rest, int charset) {
  while (!rest.empty()) {
    if (const size_t length = RunLength(rest, KvsCharsetOf(charset), true); length > 0) {
      word = rest.substr(0, length);
      // Unlike KvsNextWord, this keeps the byte behind the word, which may be an operator: "a|b"
      // gives word, or, word.
      rest.remove_prefix(length);
      return kTokenWord;
    }
    const KvsQueryToken token = KvsOperatorToken(rest.front());
    rest.remove_prefix(1);
    // Here kTokenEnd only marks a byte without meaning, which is skipped.
    if (token != kTokenEnd) return token;
  }
  return kTokenEnd;
}

}  // namespace quorvant
