// The C library's view of character sets, as a reference and to write test text in UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace quorvant {

/// Convert between UTF-8 and one of the engine's charsets, leaving out what the target lacks.
std::string FromUtf8(std::string_view text, int charset);
std::string ToUtf8(std::string_view text, int charset);

}  // namespace quorvant
