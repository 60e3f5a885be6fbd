/*
 * Tests answers written into the worker's document buffer, and the check whether a URL's path
 * leads elsewhere. The buffer tests go through sizes around the length of the text, since the text
 * and its terminating NUL must fit whatever the size. The path test runs one table of paths under
 * several schemes.
 */
#include "engine/index/fetch/answer.h"

#include <gtest/gtest.h>

namespace quorvant {
namespace {

TEST(Answer, StaysInsideABufferOfAnySize) {
  const std::string whole = "HTTP/1.0 304 Not Modified\r\n\r\n";
  KvsConfig config;
  for (size_t size = 0; size < whole.size() + 3; ++size) {
    KvsWorker worker(config, 0);
    worker.doc_buffer.assign(size, '#');
    // One byte goes to the NUL, so size 30 is the first to hold all 29 characters. Size 0 is set
    // apart because size - 1 would wrap around.
    const std::string expected = whole.substr(0, size == 0 ? 0 : size - 1);
    ASSERT_EQ(KvsAnswerWithStatus(worker, 304), expected.size());
    if (size > 0) {
      EXPECT_EQ(worker.doc_buffer.data(), expected);
    }
  }
}

TEST(Answer, APageOfLinksEndsAtTheFirstThatLeavesNoRoomToClose) {
  // At size 12 the page with "one" takes 10 characters and a NUL. Adding "aa" would need 13, so it
  // is refused, and "b" stays out as well although it would fit in exactly 12. At size 6 even the
  // closing text is cut.
  const std::pair<size_t, std::string> cases[] = {
      {13, "<p>oneaa</p>"}, {12, "<p>one</p>"}, {11, "<p>one</p>"}, {10, "<p></p>"}, {6, "<p></"}};
  KvsConfig config;
  for (const auto& [size, expected] : cases) {
    KvsWorker worker(config, 0);
    worker.doc_buffer.resize(size);
    KvsLinkPage page(worker, "<p>", "</p>");
    for (const char* link : {"one", "aa", "b"}) page.Add(link);
    EXPECT_EQ(page.Finish(), expected.size());
    EXPECT_EQ(worker.doc_buffer.data(), expected);
  }
}

// Escapes are decoded once, so %252e is no dot. A web path ends at the question mark, while for
// FTP the mark is part of the name. An escaped slash alone counts for FTP but not for the web.
TEST(Answer, APathThatADotSegmentOrAnEscapedSlashTakesElsewhereLeavesIt) {
  const struct {
    const char* written;
    bool web, ftp;
  } cases[] = {
      {"/pub/a.html", false, false},
      {"/pub/a..b/.c/...%2e/", false, false},
      {"/pub/%252e%252e/x", false, false},
      {"/pub/%2e%2e/x", true, true},
      {"/pub/.%2E/x", true, true},
      {"/pub/%2e/x", true, true},
      {"/pub/..%2Fx", true, true},
      {"/pub/./x", true, true},
      {"/pub/..", true, true},
      {"/pub/a%2Fb", false, true},
      {"/pub/x?/../../y", false, true},
      {"/pub/x?q=%2e%2e", false, false},
      {"/pub/x?q=a%2Fb", false, true},
  };
  const auto leaves = [](const std::string& url) {
    KvsUrl parts;
    EXPECT_EQ(KvsSplitUrl(parts, url), kUrlParsed) << url;
    return KvsLeavesItsPath(parts);
  };
  for (const auto& c : cases) {
    for (const char* web : {"http://h", "HTTPS://h:8443"})
      EXPECT_EQ(leaves(std::string(web) + c.written), c.web) << web << c.written;
    EXPECT_EQ(leaves("ftp://h" + std::string(c.written)), c.ftp) << c.written;
    // The local schemes and news have rules of their own, or no path to leave.
    for (const char* other : {"file://", "news://h", "htdb:"})
      EXPECT_FALSE(leaves(other + std::string(c.written)));
  }
}

}  // namespace
}  // namespace quorvant
