// Tells the five Cyrillic charsets apart by the pairs of neighbouring letters in a text.
#pragma once

#include <string_view>

namespace quorvant {

enum KvsPairScore : int { kPairImpossible = -10, kPairRare = 0, kPairPossible = 1, kPairCommon = 2 };

/// How usual `byte` is after `previous` in Russian text written in a Cyrillic `charset`.
KvsPairScore KvsScoreBytePair(int charset, char previous, char byte);

/// The Cyrillic charset that `text`, up to its first NUL, is most likely in. `given` is returned when it is
/// above the Cyrillic ids, when the text is ASCII, and when the text reads well in it (for 0: in koi8-r).
int KvsGuessCharset(std::string_view text, int given);

/// The charset from which to recode `text` into `local`: the guess when `local` is Cyrillic, else `given`.
/// The guesser takes any text for Russian, and would garble that of other alphabets.
int KvsGuessSourceCharset(std::string_view text, int given, int local);

}  // namespace quorvant
