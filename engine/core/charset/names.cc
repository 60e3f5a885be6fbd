/*
 * Translates charset names to ids and back from a single table, in which each row lists the names
 * of one charset. Both directions walk the rows and split the list with KvsNextToken as they go,
 * so there is no second index to keep in step.
 */
#include "engine/core/base/text.h"
#include "engine/core/charset/charset.h"

namespace quorvant {
namespace {

struct Aliases {
  KvsCharsetId id;
  std::string_view names;  // Separated by blanks; the first is the canonical one.
};

// Rows are found by their id field, so unlike those of Charset they may stand in any order. A name
// listed in two rows would give the id of the earlier one.
constexpr Aliases kAliases[] = {
    {kCharsetAscii, "us-ascii"},
    {kCharsetKoi8r, "koi8-r koi8r koi-8-r koi8 koi-8 koi"},
    {kCharsetWindows1251, "windows-1251 cp-1251 cp1251 windows1251 x-cp1251"},
    {kCharsetIso8859_5,
     "iso-8859-5 iso8859-5 iso8859.5 iso-8859.5 iso_8859-5 iso_8859-5:1988 iso-ir-144 cyrillic"},
    {kCharsetCp866, "cp-866 cp866 csibm866 866 ibm866 x-cp866 x-ibm866 alt"},
    {kCharsetMacCyrillic, "x-mac-cyrillic mac"},
    {kCharsetWindows1250, "windows-1250 cp-1250 cp1250 windows1250 x-cp1250"},
    {kCharsetIso8859_1,
     "iso-8859-1 iso8859-1 iso8859.1 iso-8859.1 iso_8859-1:1988 iso_8859-1 iso_8859.1 latin1"},
    {kCharsetIso8859_2,
     "iso-8859-2 iso8859-2 iso8859.2 iso-8859.2 iso_8859-2:1988 iso_8859-2 iso_8859.2 latin2"},
    {kCharsetWindows1256, "windows-1256 cp1256 windows1256 x-cp1256 cp-1256"},
    {kCharsetIso8859_7, "iso-8859-7 iso8859-7 iso8859.7 iso-8859.7 iso_8859-7:1987 iso_8859-7 iso_8859.7"},
    {kCharsetWindows1253, "windows-1253 cp1253 windows1253 x-cp1253 cp-1253"},
    {kCharsetIso8859_13, "iso-8859-13 iso8859-13 iso8859.13 iso-8859.13 iso_8859-13 iso_8859.13 latin7"},
    {kCharsetWindows1257, "windows-1257 cp1257 windows1257 x-cp1257 cp-1257"},
    {kCharsetIso8859_4, "iso-8859-4 iso8859-4 iso8859.4 iso-8859.4 iso_8859-4 iso_8859.4 latin4"},
    {kCharsetIso8859_8, "iso-8859-8 iso8859-8 iso8859.8 iso-8859.8 iso_8859-8 iso_8859.8"},
    {kCharsetIso8859_9, "iso-8859-9 iso8859-9 iso8859.9 iso-8859.9 iso_8859-9 iso_8859.9 latin5"},
    {kCharsetWindows1254, "windows-1254 cp1254 windows1254 x-cp1254 cp-1254"},
    {kCharsetWindows1255, "windows-1255 cp1255 windows1255 x-cp1255 cp-1255"},
};

}  // namespace

int KvsLookupCharset(std::string_view name) {
  // The row is copied on purpose: KvsNextToken shortens the view it is given, and the constant
  // table cannot change.
  for (auto [id, names] : kAliases) {
    while (const auto alias = KvsNextToken(names, " ")) {
      // The whole alias must match: "KOI8-R" gives 1, but "latin" does not find "latin1". An empty
      // name matches nothing, since tokens are never empty.
      if (KvsEqualsNoCase(*alias, name)) return id;
    }
  }
  // The caller cannot tell an unknown name from "us-ascii" by this result.
  return kCharsetAscii;
}

std::optional<std::string_view> KvsGetCharsetName(int id) {
  for (auto [named, names] : kAliases) {
    // The first token is the canonical name, so 5 gives "iso-8859-5".
    if (named == id) return KvsNextToken(names, " ");
  }
  return std::nullopt;
}

}  // namespace quorvant
