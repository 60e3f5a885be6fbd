// The FTP retriever against real servers.
#include "engine/index/fetch/ftp.h"

#include <gmock/gmock.h>
#include <unistd.h>
#include <utime.h>

#include "engine/core/net/connection.h"
#include "engine/index/fetch/ftp_client.h"
#include "tests/support/ftp_server.h"
#include "tests/support/retrieval.h"

namespace quorvant {
namespace {

using namespace std::string_literals;
using testing::HasSubstr;
using testing::Not;

// The second that kDated spells out, 08:49:37 GMT on 6 November 1994. The two must change
// together, since whole answers are compared.
constexpr time_t kModified = 784111777;
const std::string kDated = "Last-Modified: Sun, 06 Nov 1994 08:49:37 GMT\r\n\r\n";
// The s suffix keeps all 13 bytes, where a plain literal would end at the NUL. CRLF, a lone LF,
// NUL and 0xFF together show up a transfer that converts line ends or stops at a zero byte.
const std::string kText = "two\r\nlines\n\0\xff"s;
const std::string kTextAnswer = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n" + kDated + kText;

// The parameter is the server program to test against. A test keeps one engine from fetch to
// fetch, so an open control connection and the log of commands carry over between its calls.
class Ftp : public testing::TestWithParam<FtpProgram> {
 protected:
  static void Publish(const FtpServer& server, const std::string& name, const std::string& contents) {
    const utimbuf times = {kModified, kModified};
    ASSERT_EQ(utime(server.files().Write(name, contents).c_str(), &times), 0);
  }

  /// `request` has a path below the server's root, and no host or port yet.
  std::string Fetch(const FtpServer& server, KvsFtpRequest request) {
    const std::string path = server.Path(std::string(request.path));
    request.path = path;
    request.host = kLoopback;
    request.port = server.port();
    return engine_.Outcome(KvsFetchFtp(engine_.worker, request));
  }

  // Counts by prefix: USER also finds USER anonymous. The search resumes one place past the last
  // match, or it would find the same entry without end.
  int TimesSent(const std::string& command) const {
    const std::string log = engine_.Log();
    int count = 0;
    for (size_t at = 0; (at = log.find("(cmd) : " + command, at)) != std::string::npos; ++at) ++count;
    return count;
  }

  RetrievalEngine engine_{"AddType text/plain *.txt\n"};
};

TEST_P(Ftp, AnswersEachKindOfRequestOverOneLogin) {
  const FtpServer server(GetParam());
  Publish(server, "d/a b.txt", kText);
  Publish(server, "d/sub/untyped", std::string(50'000, 'x'));
  // A link to a directory is listed with a slash, like sub/, and the last case reaches
  // d/sub/untyped through it.
  ASSERT_EQ(symlink("sub", (server.files() / "d/z").c_str()), 0);
  const std::string d = server.Url("d/");
  const std::pair<KvsFtpRequest, std::string> cases[] = {
      {{.path = "d/"},
       "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n<html><body><a  href=\"" + d +
           "a%20b.txt\"></a><a href=\"" + d + "sub/\"></a><a href=\"" + d + "z/\"></a></body></html>"},
      {{.path = "d/", .filename = "a b.txt", .last_mod_time = kModified - 1}, kTextAnswer},
      {{.path = "d/", .filename = "a b.txt", .last_mod_time = kModified}, "HTTP/1.1 304 OK\r\n\r\n"},
      {{.path = "d/", .filename = "a b.txt", .head = true},
       "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n" + kDated},
      {{.path = "d/", .filename = "missing"}, "HTTP/1.1 403 OK\r\n\r\n"},
      {{.path = "missing/"}, "HTTP/1.1 403 OK\r\n\r\n"},
      {{.path = "d/", .filename = "a%0D%0ADELE%20b.txt"}, "HTTP/1.1 403 OK\r\n\r\n"},
      {{.path = "d%00/"}, "HTTP/1.1 403 OK\r\n\r\n"},
      {{.path = "d/z/", .filename = "untyped"}, "HTTP/1.1 200 OK\r\n" + kDated + std::string(50'000, 'x')},
  };
  // The order matters: untyped comes after the refused requests, so it shows that they leave the
  // connection usable. A file dated 784111777 is sent when last_mod_time is 784111776 and gives
  // 304 when the two are equal.
  for (const auto& [request, answer] : cases) EXPECT_EQ(Fetch(server, request), answer);
  EXPECT_EQ(TimesSent("USER anonymous"), 1);
  EXPECT_EQ(TimesSent("RETR"), 3);
}

TEST_P(Ftp, LogsInAnewForAnotherPortOrUser) {
  const FtpServer first(GetParam());
  const FtpServer second(GetParam());
  Publish(first, "a.txt", "other");
  Publish(second, "a.txt", kText);
  Fetch(first, {.filename = "a.txt"});
  EXPECT_EQ(Fetch(second, {.filename = "a.txt"}), kTextAnswer);
  EXPECT_EQ(TimesSent("QUIT"), 1);

  EXPECT_EQ(Fetch(second, {.filename = "a.txt", .user = "nobody", .password = "secret"}),
            "HTTP/1.1 401 OK\r\n\r\n  ");
  EXPECT_THAT(engine_.Log(), HasSubstr("PASS ***"));
  EXPECT_THAT(engine_.Log(), Not(HasSubstr("secret")));
  // The refused login of nobody must not stand in for the anonymous user, so this fetch needs a
  // login of its own.
  EXPECT_EQ(Fetch(second, {.filename = "a.txt"}), kTextAnswer);
}

TEST_P(Ftp, ConnectsAgainAfterTheServerHasHungUp) {
  const FtpServer server(GetParam(), 2);
  Publish(server, "a.txt", kText);
  EXPECT_EQ(Fetch(server, {.filename = "a.txt"}), kTextAnswer);
  // The control socket turns readable once the server hangs up. Without this wait the second fetch
  // could still find the old connection alive, and USER would be counted once.
  ASSERT_EQ(KvsWaitSocket(engine_.worker.ftp, 60, kWaitToRead), 0);
  EXPECT_EQ(Fetch(server, {.filename = "a.txt"}), kTextAnswer);
  EXPECT_EQ(TimesSent("USER"), 2);
}

TEST_P(Ftp, StaysInStepAfterAFileThatIsTooLarge) {
  const FtpServer server(GetParam());
  Publish(server, "large.txt", std::string(30'000'000, 'x'));
  Publish(server, "a.txt", kText);
  // One byte goes to the closing NUL, so a buffer three bytes short of the answer holds the answer
  // less four. The second fetch must get its own reply, not one left over from the large file.
  engine_.worker.doc_buffer = std::vector<char>(kTextAnswer.size() - 3);
  EXPECT_EQ(Fetch(server, {.filename = "large.txt"}), "HTTP/1.1 403 OK\r\n\r\n");
  EXPECT_EQ(Fetch(server, {.filename = "a.txt"}), kTextAnswer.substr(0, kTextAnswer.size() - 4));
}

INSTANTIATE_TEST_SUITE_P(, Ftp, testing::Values(FtpProgram::kVsftpd, FtpProgram::kPyftpdlib),
                         testing::PrintToStringParamName());

TEST(FtpListing, LinksOnlyDirectoriesFilesAndSymbolicLinks) {
  KvsConnection data;
  data.hostname = "h";
  data.port = kFtpPort;
  // Three entries give a link. A symbolic link is named by the text before its first arrow and
  // treated as a directory; in a plain file the arrow belongs to the name. The last line counts
  // without its LF. Names with a slash or an inner CR, the dot entries, the fifo and the line one
  // column short are dropped.
  data.buffer =
      "total 7\r\n"
      "\r\n"
      "-rw-r--r--  1 0 0    1 Jan 01 12:00 cr\rname\r\n"
      "drwxr-xr-x  2 0 0 4096 Jan 01  2020 .\r\n"
      "drwxr-xr-x  2 0 0 4096 Jan 01  2020 ..\r\n"
      "drwxr-xr-x  2 0 0 4096 Jan 01  2020 ../../up\r\n"
      "-rw-r--r--  1 0 0    1 Jan 01 12:00 sub/x\r\n"
      "prw-r--r--  1 0 0    0 Jan 01  2020 fifo\n"
      "lrwxrwxrwx  1 0 0    1 Jan 01  2020 no arrow\n"
      "-rw-r--r--  1 0      1 Jan 01  2020 short\n"
      "lrwxrwxrwx  1 0 0    1 Jan 01  2020 a -> b -> c\n"
      "-rw-r--r--  1 0 0    1 Jan 01 12:00 d -> e\n"
      "-rw-r--r--  1 0 0    1 Jan 01 12:00 \xEA\t\x01\x7F\xFF";
  KvsFTPListToHtml(data, "/p/");
  EXPECT_EQ(data.buffer, R"(<a href="ftp://h/p/a/"></a><a  href="ftp://h/p/d%20-%3E%20e"></a>)"
                         R"(<a  href="ftp://h/p/%EA%09%01%7F%FF"></a>)");

  // Without an LF, each line ends at its CR.
  data.buffer = "total 2\rdrwxr-xr-x  2 0 0 4096 Jan 01  2020 d\r-rw-r--r--  1 0 0    1 Jan 01 12:00 f g\r";
  KvsFTPListToHtml(data, "/p/");
  EXPECT_EQ(data.buffer, R"(<a href="ftp://h/p/d/"></a><a  href="ftp://h/p/f%20g"></a>)");
}

}  // namespace
}  // namespace quorvant
