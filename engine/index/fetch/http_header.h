// The header of an answer as a record, for the MP3 probe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvant {

/// A field whose line is absent stays 0 or empty.
struct KvsHttpHeader {
  int32_t minor_version = 0;
  int32_t status = 0;
  std::string content_type;  ///< With its parameters.
  std::string charset;
  std::string location;
  int32_t content_length = 0;
  std::string subject;
  std::string from;
  std::string newsgroups;
  std::string date;
  std::string references;
  int32_t last_modified = 0;
  size_t header_length = 0;  ///< Up to and including the blank line.
  std::string_view body;     ///< The rest of the parsed text.
  bool accept_ranges = false;
  int32_t range_total = 0;  ///< The full size of a resource of which a range was sent.
};

/// None when `text` holds no blank line. One of CR LF wins over an earlier one of bare line feeds, unless a
/// zero byte comes before it.
std::optional<KvsHttpHeader> KvsParseHttpHeader(std::string_view text);

/// Releases the record now, before its owner goes.
inline void KvsFreeHttpHeader(std::optional<KvsHttpHeader>& header) { header.reset(); }

}  // namespace quorvant
