/*
 * Turns the head of an answer into a KvsHttpHeader. The end of the header is sought first, and
 * without one there is no record. Each line before it is compared with a table of line beginnings,
 * and the reader of a matching entry stores the rest of the line in its field. The text fields are
 * copies, but the body remains a view into the caller's text, which must outlive it.
 */
#include "engine/index/fetch/http_header.h"

#include <algorithm>

#include "engine/core/base/dates.h"
#include "engine/core/base/text.h"

namespace quorvant {
namespace {

// Where the two numbers of a status line stand, counted from behind its "HTTP/".
constexpr size_t kMinorVersionOffset = 2;
// Behind "HTTP/", the line "HTTP/1.1 200 OK" leaves "1.1 200 OK": offset 2 gives "1 200 OK" and
// offset 3 gives " 200 OK".
constexpr size_t kStatusOffset = 3;

std::string_view After(std::string_view text, std::string_view mark) {
  const size_t start = text.find(mark);
  return start == text.npos ? "" : text.substr(start + mark.size());
}

// substr throws for a start beyond the end, so both offsets are held to the value's size; a bare
// "HTTP/" gives two empty strings.
void ReadStatusLine(KvsHttpHeader& header, std::string_view value) {
  header.minor_version = KvsToInt(value.substr(std::min(kMinorVersionOffset, value.size())));
  header.status = KvsToInt(value.substr(std::min(kStatusOffset, value.size())));
}

void ReadContentType(KvsHttpHeader& header, std::string_view value) {
  header.content_type = value;
  header.charset = After(value, "charset=");
}

template <std::string KvsHttpHeader::*kField>
void ReadText(KvsHttpHeader& header, std::string_view value) {
  header.*kField = value;
}

struct Key {
  std::string_view name;
  void (*read)(KvsHttpHeader& header, std::string_view value);
};

// No name here begins another, so a line reaches at most one reader. When a line is repeated, the
// later value replaces the earlier.
constexpr Key kKeys[] = {
    {"HTTP/", ReadStatusLine},
    {"Content-Type: ", ReadContentType},
    {"Location: ", ReadText<&KvsHttpHeader::location>},
    {"Content-Length: ", [](auto& header, auto value) { header.content_length = KvsToInt(value); }},
    {"Content-Range: ", [](auto& header, auto value) { header.range_total = KvsToInt(After(value, "/")); }},
    {"Subject: ", ReadText<&KvsHttpHeader::subject>},
    {"From: ", ReadText<&KvsHttpHeader::from>},
    {"Newsgroups: ", ReadText<&KvsHttpHeader::newsgroups>},
    {"Date: ", ReadText<&KvsHttpHeader::date>},
    {"References: ", ReadText<&KvsHttpHeader::references>},
    {"Last-Modified: ", [](auto& header, auto value) { header.last_modified = KvsParseHttpDate(value); }},
    {"Accept-Ranges:", [](auto& header, auto /*value*/) { header.accept_ranges = true; }},
};

std::optional<size_t> HeaderLength(std::string_view text) {
  for (const std::string_view blank_line : {"\r\n\r\n", "\n\n"}) {
    if (const size_t start = text.find(blank_line); start != text.npos) return start + blank_line.size();
  }
  return std::nullopt;
}

}  // namespace

std::optional<KvsHttpHeader> KvsParseHttpHeader(std::string_view text) {
  // A zero byte ends the search for the blank line, but the body is cut from the whole text and
  // keeps its zero bytes.
  const std::optional<size_t> length = HeaderLength(KvsUntilNul(text));
  if (!length) return std::nullopt;
  KvsHttpHeader header;
  header.header_length = *length;
  header.body = text.substr(*length);
  std::string_view rest = text.substr(0, *length);
  while (const auto line = KvsNextToken(rest, "\r\n")) {
    for (const Key& key : kKeys) {
      if (KvsStartsWithNoCase(*line, key.name)) key.read(header, line->substr(key.name.size()));
    }
  }
  return header;
}

}  // namespace quorvant
