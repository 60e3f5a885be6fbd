/*
 * Converts text between UTF-8 and the engine's charsets through iconv, leaving out what can't be
 * converted.
 */
#include "tests/support/utf8.h"

#include <iconv.h>

#include <cstdint>
#include <stdexcept>

#include "engine/core/charset/charset.h"

namespace quorvant {
namespace {

std::string IconvName(int charset) {
  if (charset == kCharsetCp866) return "CP866";
  if (charset == kCharsetMacCyrillic) return "MAC-CYRILLIC";
  // A charset without a name becomes "?", which iconv does not know either, so that Convert()
  // throws.
  return std::string(KvsGetCharsetName(charset).value_or("?"));
}

std::string Convert(std::string input, const std::string& from, const std::string& to) {
  iconv_t converter = iconv_open(to.c_str(), from.c_str());
  if (reinterpret_cast<intptr_t>(converter) == -1)
    throw std::runtime_error("no iconv: " + from + " to " + to);

  constexpr size_t kMaxUtf8Length = 4;
  // Four bytes for each input byte and one to spare, so 3 bytes get 13. With that much room, the
  // loop can take a failure to mean bad input.
  std::string output(input.size() * kMaxUtf8Length + 1, '\0');
  char* in = input.data();
  char* out = output.data();
  size_t in_left = input.size();
  size_t out_left = output.size();
  // iconv() stops at the start of what it can't convert, and one byte is skipped. The rest of a
  // longer UTF-8 character is then invalid by itself, so a character of three bytes takes three
  // rounds.
  while (iconv(converter, &in, &in_left, &out, &out_left) == SIZE_MAX) {
    ++in;
    --in_left;
  }
  iconv(converter, nullptr, nullptr, &out, &out_left);  // Hebrew letters are held back for their points.
  iconv_close(converter);
  output.resize(output.size() - out_left);
  return output;
}

}  // namespace

std::string FromUtf8(std::string_view text, int charset) {
  return Convert(std::string(text), "UTF-8", IconvName(charset));
}

std::string ToUtf8(std::string_view text, int charset) {
  return Convert(std::string(text), IconvName(charset), "UTF-8");
}

}  // namespace quorvant
