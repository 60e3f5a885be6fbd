// HTML character references, decoded to the bytes of ISO 8859-1.
#pragma once

#include <string>
#include <string_view>

namespace quorvant {

inline constexpr char kNoBreakSpace = '\xA0';

/// The code of the first entity whose name begins `text`; 0 when there is none.
int KvsLookupEntity(std::string_view text);

/// Replaces each "&name;" and "&#digits;" by its byte, one level deep. A number above 255 gives a blank, the
/// number 0 ends the text, and a non-breaking space gives `no_break_space`.
std::string& KvsDecodeEntities(std::string& text, char no_break_space = kNoBreakSpace);

/// KvsDecodeEntities, and whether the text came through whole: false when a reference to the number 0 ended
/// it.
bool KvsDecodeEntitiesWhole(std::string& text, char no_break_space = kNoBreakSpace);

}  // namespace quorvant
