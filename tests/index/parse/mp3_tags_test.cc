/*
 * Builds ID3 tags byte by byte and checks the small HTML page that KvsMp3TagToHtml makes of them,
 * and whether the data is taken for audio. Frame and Padded produce the two tag layouts, and
 * several cases cut the data short in the middle of a field.
 */
#include "engine/index/parse/mp3_tags.h"

#include <gtest/gtest.h>

namespace quorvant {
namespace {

using namespace std::string_literals;

// The size counts the encoding byte before the text, hence the plus one. It fills a single byte,
// so the text must stay under 255 bytes.
std::string Frame(const std::string& name, const std::string& text) {
  return name + "\0\0\0"s + static_cast<char>(text.size() + 1) + "\0\0\0"s + text;
}

// The text may not exceed 30 bytes, or the unsigned subtraction would wrap around.
std::string Padded(std::string text, char filler) { return text.append(30 - text.size(), filler); }

TEST(Mp3Tags, ReadsTheFieldsThatAreThere) {
  const std::string header = "ID3\3\0\0\0\0\0\0"s;
  const std::string whole = header + Frame("TYER", "1999") + Frame("TPE1", "Ann  ") + Frame("TALB", "Blue") +
                            Frame("TIT2", "Song\0junk"s) + Frame("TIT2", "Fourth");
  const std::string version1 =
      "TAG" + Padded("Song", ' ') + Padded("Ann", '\0') + Padded("Blue", ' ') + "1999";
  // Cut at 13 bytes, the frame has 10 of header and 1 of encoding, which leaves So. The short
  // older tag has 3 and 30 bytes before the artist, so 35 leaves An, and its keywords are just the
  // blank between album and year. A zero byte ends a text, and a second title does not replace the
  // first.
  const struct {
    std::string data, title, artist, keywords;
  } cases[] = {
      {whole, "Song", "Ann", "Blue"},
      {header + Frame("TIT2", "Song").substr(0, 13), "So", "", ""},
      {header + Frame("TPE1", "Ann") + Frame("TIT2", std::string(99, 'x')).substr(0, 50), "", "Ann", ""},
      {"ID3", "", "", ""},
      {version1, "Song", "Ann", "Blue 1999"},
      {version1.substr(0, 35), "Song", "An", " "},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(KvsMp3TagToHtml(test.data).html,
              "<title>" + test.title + "</title><meta name=description content=\"" + test.artist +
                  "\"><meta name=keywords content=\"" + test.keywords + "\"><body>" + test.artist + ' ' +
                  test.keywords + ' ' + test.title + "</body>");
  }
}

TEST(Mp3Tags, TellsAudioFromOtherData) {
  // The two bytes begin an MPEG audio frame, so data counts as audio without any tag.
  EXPECT_EQ(KvsMp3TagToHtml("\xFF\xFB").content, KvsMp3Content::kAudio);
  EXPECT_EQ(KvsMp3TagToHtml("RIFF").content, KvsMp3Content::kAudio);
  EXPECT_EQ(KvsMp3TagToHtml("<html>").content, KvsMp3Content::kOther);
  EXPECT_EQ(KvsMp3TagToHtml("").content, KvsMp3Content::kOther);
}

}  // namespace
}  // namespace quorvant
