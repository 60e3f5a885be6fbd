#include "engine/index/parse/mp3_tags.h"

#include <algorithm>

#include "engine/core/base/text.h"

namespace quorvant {
namespace {

// The HTML may be so much longer than the tag that it is made from.
constexpr size_t kHtmlAllowance = 199;

// Version 1: fixed fields behind "TAG".
constexpr size_t kTextLength = 30;
constexpr size_t kYearLength = 4;
constexpr size_t kTitleOffset = 3;
constexpr size_t kArtistOffset = kTitleOffset + kTextLength;
constexpr size_t kAlbumOffset = kArtistOffset + kTextLength;
constexpr size_t kYearOffset = kAlbumOffset + kTextLength;

// Version 2: frames behind a header. A frame's own header is as long as the tag's.
constexpr size_t kHeaderLength = 10;
constexpr size_t kExtensionMarkOffset = 6;
constexpr size_t kSizeOffset = 7;  // The lowest byte of a frame's size.
constexpr int kFramesWanted = 3;

// The text of a field, as far as `data` holds it.
std::string Field(std::string_view data, size_t offset, size_t length) {
  return std::string(KvsTrimSetRight(KvsUntilNul(data.substr(std::min(offset, data.size()), length)), " "));
}

std::string Page(const std::string& title, const std::string& artist, const std::string& keywords) {
  return KvsFormat(
      "<title>%s</title><meta name=description content=\"%s\"><meta name=keywords content=\"%s\">"
      "<body>%s %s %s</body>",
      title.c_str(), artist.c_str(), keywords.c_str(), artist.c_str(), keywords.c_str(), title.c_str());
}

std::string Version1ToHtml(std::string_view data) {
  return Page(Field(data, kTitleOffset, kTextLength), Field(data, kArtistOffset, kTextLength),
              Field(data, kAlbumOffset, kTextLength) + ' ' + Field(data, kYearOffset, kYearLength));
}

std::string Version2ToHtml(std::string_view data) {
  std::string title;
  std::string artist;
  std::string album;
  const bool extended = data.size() > kExtensionMarkOffset && data[kExtensionMarkOffset] == 'b';
  size_t offset = extended ? 2 * kHeaderLength : kHeaderLength;
  for (int found = 0; found < kFramesWanted && offset + kHeaderLength <= data.size();) {
    const std::string_view frame = data.substr(offset);
    const size_t size = static_cast<unsigned char>(frame[kSizeOffset]);
    if (size >= frame.size()) break;
    for (const auto& [name, field] : {std::pair{"TIT2", &title}, {"TPE1", &artist}, {"TALB", &album}}) {
      if (!frame.starts_with(name)) continue;
      // The first byte names the text's encoding.
      *field = size > 0 ? Field(frame, kHeaderLength + 1, size - 1) : "";
      ++found;
    }
    offset += kHeaderLength + size;
  }
  return Page(title, artist, album);
}

}  // namespace

KvsMp3Text KvsMp3TagToHtml(std::string_view data) {
  if (data.starts_with('\xFF') || data.starts_with("RIFF")) return {KvsMp3Content::kAudio};
  const bool version2 = data.starts_with("ID3");
  if (!version2 && !data.starts_with("TAG")) return {KvsMp3Content::kOther};
  const std::string html = version2 ? Version2ToHtml(data) : Version1ToHtml(data);
  return {KvsMp3Content::kTag, html.substr(0, data.size() + kHtmlAllowance)};
}

}  // namespace quorvant
