/*
 * Decodes HTML character references inside the string that holds them. From the first "&" on, the
 * decoder asks at each "&" whether a complete reference starts there, then writes the decoded
 * byte, or the original one, behind what it has kept so far. Names are looked up in a table and
 * numbers are parsed as decimals. Output is not read again, so "&amp;lt;" becomes "&lt;".
 */
#include "engine/core/charset/entities.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "engine/core/base/text.h"

namespace quorvant {
namespace {

// A longer run of digits or name characters is no reference: the scan stops at the limit, finds no
// ";" there, and the text stays as it was.
constexpr size_t kMaxDigits = 13;
constexpr size_t kMaxNameLength = 14;

struct Entity {
  std::string_view name;
  int code;
};

// The first name that begins a reference wins.
constexpr Entity kEntities[] = {
    {"lt", 60},      {"gt", 62},      {"amp", 38},     {"quot", 34},    {"nbsp", 160},   {"trade", 153},
    {"iexcl", 161},  {"cent", 162},   {"pound", 163},  {"curren", 164}, {"yen", 165},    {"brvbar", 166},
    {"sect", 167},   {"uml", 168},    {"copy", 169},   {"ordf", 170},   {"laquo", 171},  {"not", 172},
    {"shy", 173},    {"reg", 174},    {"hibar", 175},  {"deg", 176},    {"plusmn", 177}, {"sup2", 178},
    {"sup3", 179},   {"acute", 180},  {"micro", 181},  {"para", 182},   {"middot", 183}, {"cedil", 184},
    {"sup1", 185},   {"ordm", 186},   {"raquo", 187},  {"frac14", 188}, {"frac12", 189}, {"frac34", 190},
    {"iquest", 191}, {"Agrave", 192}, {"Aacute", 193}, {"Acirc", 194},  {"Atilde", 195}, {"Auml", 196},
    {"Aring", 197},  {"AElig", 198},  {"Ccedil", 199}, {"Egrave", 200}, {"Eacute", 201}, {"Ecirc", 202},
    {"Euml", 203},   {"Igrave", 204}, {"Iacute", 205}, {"Icirc", 206},  {"Iuml", 207},   {"ETH", 208},
    {"Ntilde", 209}, {"Ograve", 210}, {"Oacute", 211}, {"Ocirc", 212},  {"Otilde", 213}, {"Ouml", 214},
    {"times", 215},  {"Oslash", 216}, {"Ugrave", 217}, {"Uacute", 218}, {"Ucirc", 219},  {"Uuml", 220},
    {"Yacute", 221}, {"THORN", 222},  {"szlig", 223},  {"agrave", 224}, {"aacute", 225}, {"acirc", 226},
    {"atilde", 227}, {"auml", 228},   {"aring", 229},  {"aelig", 230},  {"ccedil", 231}, {"egrave", 232},
    {"eacute", 233}, {"ecirc", 234},  {"euml", 235},   {"igrave", 236}, {"iacute", 237}, {"icirc", 238},
    {"iuml", 239},   {"eth", 240},    {"ntilde", 241}, {"ograve", 242}, {"oacute", 243}, {"ocirc", 244},
    {"otilde", 245}, {"ouml", 246},   {"divide", 247}, {"oslash", 248}, {"ugrave", 249}, {"uacute", 250},
    {"ucirc", 251},  {"uuml", 252},   {"yacute", 253}, {"thorn", 254},  {"yuml", 255},
};

// A byte of 0 stands for a reference to the number 0, at which the decoder cuts the text.
struct Reference {
  char byte;
  size_t length;  // From the "&" to the ";".
};

// The reference at the start of `text`, which begins with "&".
std::optional<Reference> ReadReference(std::string_view text) {
  const bool numeric = text.starts_with("&#");
  const size_t start = numeric ? 2 : 1;
  const size_t limit = std::min(text.size(), start + (numeric ? kMaxDigits : kMaxNameLength));
  size_t end = start;
  while (end < limit && (KvsIsDigit(text[end]) || (!numeric && KvsIsAsciiLetter(text[end])))) ++end;
  // The ";" is required, so a bare "&lt" stays as typed. At the end of the text, substr gives an
  // empty view and the test fails.
  if (!text.substr(end).starts_with(';')) return std::nullopt;

  const std::string_view key = text.substr(start, end - start);
  // KvsToInt stops at the largest int, so a number of 13 digits cannot wrap round to a small code;
  // it becomes a blank like others above 255.
  const int code = numeric ? KvsToInt(key) : KvsLookupEntity(key);
  // For a name, 0 means unknown; for a number it is a code that the decoder has to see.
  if (code == 0 && !numeric) return std::nullopt;
  // The length counts the ";": in "&lt;" end is 3, so 4 bytes are consumed.
  return Reference{code > UINT8_MAX ? ' ' : static_cast<char>(code), end + 1};
}

}  // namespace

int KvsLookupEntity(std::string_view text) {
  for (const Entity& entity : kEntities) {
    if (text.starts_with(entity.name)) return entity.code;
  }
  return 0;
}

// Does not report a cut at a reference to 0; KvsDecodeEntitiesWhole does.
std::string& KvsDecodeEntities(std::string& text, char no_break_space) {
  KvsDecodeEntitiesWhole(text, no_break_space);
  return text;
}

bool KvsDecodeEntitiesWhole(std::string& text, char no_break_space) {
  // Also the write position: everything before the first "&" stays where it is.
  size_t length = text.find('&');
  if (length == std::string::npos) return true;

  bool whole = true;
  // `rest` views the buffer that is being overwritten. A reference is longer than the one byte it
  // yields, so writing never overtakes reading, and the string is resized only after the loop,
  // when the view is no longer used.
  for (std::string_view rest = std::string_view(text).substr(length); !rest.empty();) {
    const std::optional<Reference> reference = rest.front() == '&' ? ReadReference(rest) : std::nullopt;
    if (!reference) {
      text[length++] = rest.front();
      rest.remove_prefix(1);
      continue;
    }
    if (reference->byte == '\0') {
      whole = false;
      break;
    }
    // Both "&nbsp;" and "&#160;" are replaced here; a raw 0xA0 byte in the text is copied
    // unchanged.
    text[length++] = reference->byte == kNoBreakSpace ? no_break_space : reference->byte;
    rest.remove_prefix(reference->length);
  }
  // Drops the leftover tail: "a&lt;b" shrinks from 6 bytes to 3.
  text.resize(length);
  return whole;
}

}  // namespace quorvant
