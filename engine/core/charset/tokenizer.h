// Splits documents into words, and queries into words and operators.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvant {

enum KvsQueryToken : int {
  kTokenEnd = -1,
  kTokenOpen = 0,
  kTokenClose = 1,
  kTokenOr = 3,
  kTokenAnd = 4,
  kTokenNot = 5,
  kTokenWord = 200,
};

/// Takes the next run of the charset's word characters off `rest`, with the byte that ended it.
std::optional<std::string_view> KvsNextWord(std::string_view& rest, int charset);

/// The token of an operator character; kTokenEnd for any other.
KvsQueryToken KvsOperatorToken(char c);

/// Takes the next operator or word off `rest`, skipping all else. `word` is set only with kTokenWord.
KvsQueryToken KvsNextQueryToken(std::string& word, std::string_view& rest, int charset);

}  // namespace quorvant
