#include <gmock/gmock.h>
#include <utime.h>

#include "tests/support/crawl.h"
#include "tests/support/ftp_server.h"

namespace quorvant {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class FtpSource : public testing::TestWithParam<FtpProgram> {
 protected:
  void Publish(const std::string& name, const std::string& contents, time_t modified = 784111777) {
    const utimbuf times = {modified, modified};
    ASSERT_EQ(utime(server_.files().Write(name, contents).c_str(), &times), 0);
  }

  FtpServer server_{GetParam()};
  Crawl crawl_{"AddType text/plain *.txt\nAddType text/html *.html\nDeleteBad yes\nServer " + server_.Url() +
               "\n"};
};

TEST_P(FtpSource, ATreeIsCrawledFoundAndKeptUpToDate) {
  Publish("readme.txt", "walrus");
  Publish("pub/deep/page.html", "<title>Seals</title><body>narwhal</body>");
  Publish("pub/two words.txt", "beluga");
  crawl_.Run();
  EXPECT_THAT(crawl_.Find("walrus"), ElementsAre(server_.Url("readme.txt")));
  EXPECT_THAT(crawl_.Find("narwhal"), ElementsAre(server_.Url("pub/deep/page.html")));
  EXPECT_THAT(crawl_.Find("beluga"), ElementsAre(server_.Url("pub/two words.txt")));

  Publish("readme.txt", "dugong", 884111777);
  ASSERT_EQ(std::remove((server_.files() / "pub/two words.txt").c_str()), 0);
  crawl_.Revisit();
  EXPECT_THAT(crawl_.Find("dugong"), ElementsAre(server_.Url("readme.txt")));
  EXPECT_THAT(crawl_.Find("walrus"), IsEmpty());
  EXPECT_THAT(crawl_.Find("beluga"), IsEmpty());
  EXPECT_EQ(crawl_.Row(server_.Url("pub/deep/page.html")), "304");
}

TEST_P(FtpSource, AnUnchangedDateSparesNeitherAForcedRunNorACopy) {
  Publish("a.txt", "walrus");
  crawl_.Run();
  Publish("copy.txt", "walrus");
  crawl_.Revisit();
  ASSERT_EQ(crawl_.Row(server_.Url("copy.txt"), "docsize"), "0");

  Publish("a.txt", "dugong");
  Publish("copy.txt", "beluga");
  crawl_.Revisit();
  EXPECT_THAT(crawl_.Find("beluga"), ElementsAre(server_.Url("copy.txt")));
  EXPECT_THAT(crawl_.Find("dugong"), IsEmpty());
  crawl_.Revisit(kFlagForce);
  EXPECT_THAT(crawl_.Find("dugong"), ElementsAre(server_.Url("a.txt")));
}

INSTANTIATE_TEST_SUITE_P(, FtpSource, testing::Values(FtpProgram::kVsftpd, FtpProgram::kPyftpdlib),
                         testing::PrintToStringParamName());

}  // namespace
}  // namespace quorvant
