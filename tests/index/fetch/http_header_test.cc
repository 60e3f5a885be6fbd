/*
 * Parses raw HTTP answers held in literals and checks the fields read from them and the place
 * where the body starts.
 */
#include "engine/index/fetch/http_header.h"

#include <gtest/gtest.h>

namespace quorvant {
namespace {

using namespace std::string_view_literals;

TEST(HttpHeader, ReadsItsLines) {
  // The later Content-Type replaces the first, whatever its case, and the Location after the blank
  // line belongs to the body.
  const auto header = KvsParseHttpHeader(
      "HTTP/1.1 206 Partial\r\nContent-Type: old\r\ncontent-type: audio/mpeg; charset=x\r\nAccept-Ranges:\r\n"
      "Content-Range: bytes 0-256/900\r\nLast-Modified: Sun, 06 Nov 1994 08:49:37 GMT\r\n\r\nLocation: body");
  ASSERT_TRUE(header);
  EXPECT_EQ(std::tie(header->minor_version, header->status, header->range_total, header->last_modified),
            std::tuple(1, 206, 900, 784111777));
  EXPECT_EQ(std::tie(header->content_type, header->charset, header->location, header->body),
            std::tuple("audio/mpeg; charset=x", "x", "", "Location: body"));
  EXPECT_TRUE(header->accept_ranges);
}

TEST(HttpHeader, FindsTheBlankLine) {
  // Five bytes of HTTP/ and two LFs make 7. In the next case a later CRLF blank line wins over the
  // LF one.
  EXPECT_EQ(KvsParseHttpHeader("HTTP/\n\nbody").value().header_length, 7U);
  EXPECT_EQ(KvsParseHttpHeader("HTTP/\n\nx\r\n\r\nbody").value().body, "body");
  EXPECT_EQ(KvsParseHttpHeader("HTTP/\n\nID3\0\r\n\r\n"sv).value().body, "ID3\0\r\n\r\n"sv);
  EXPECT_FALSE(KvsParseHttpHeader("HTTP/1.0 200 OK\r\n"));
}

}  // namespace
}  // namespace quorvant
