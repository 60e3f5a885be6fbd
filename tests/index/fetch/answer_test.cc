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
    const std::string expected = whole.substr(0, size == 0 ? 0 : size - 1);
    ASSERT_EQ(KvsAnswerWithStatus(worker, 304), expected.size());
    if (size > 0) {
      EXPECT_EQ(worker.doc_buffer.data(), expected);
    }
  }
}

TEST(Answer, APageOfLinksEndsAtTheFirstThatLeavesNoRoomToClose) {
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

}  // namespace
}  // namespace quorvant
