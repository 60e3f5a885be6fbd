// ID3 tags as HTML, so that a music file is indexed by its title, artist, album and year.
#pragma once

#include <string>
#include <string_view>

namespace quorvant {

enum class KvsMp3Content {
  kTag,
  kAudio,  ///< Sound, with no tag at this end of the file.
  kOther,  ///< Nothing of an MP3 file.
};

struct KvsMp3Text {
  KvsMp3Content content = KvsMp3Content::kOther;
  std::string html = {};  ///< Only for a tag.
};

/// Reads a version 2 tag from the first bytes of a file, or a version 1 tag from its last 128. A tag that
/// `data` holds only in part gives the fields that are there.
KvsMp3Text KvsMp3TagToHtml(std::string_view data);

}  // namespace quorvant
