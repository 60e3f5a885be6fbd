// The news retrievers against recorded replies: the bytes on the wire, and what no sound server says.
#include <gtest/gtest.h>

#include "engine/core/base/files.h"
#include "engine/index/fetch/news.h"
#include "tests/support/socket_pair.h"

namespace quorvant {
namespace {

using namespace std::string_literals;
using enum KvsNewsScheme;

const std::string kOk = "HTTP/1.0 200 OK\r\n";
const std::string kPlain = "Content-Type: text/plain\r\n";
const std::string kNotFound = "HTTP/1.0 404 Not found\r\n\r\n";
// Every character is a period, so dropping a period at the start of any later piece of this
// overlong line, and not just at its true start, would shorten the answer.
const std::string kLongText(3 * kMaxLineLength, '.');

std::string Page(std::initializer_list<std::string> urls) {
  std::string page = kOk + "Content-Type: text/html\r\n\r\n<HTML><BODY>\n";
  for (const std::string& url : urls) page += "<A HREF=\"" + url + "\"></A>\n";
  return page + "</BODY></HTML>\n";
}

struct Outcome {
  std::string answer;    ///< Or the failure's code.
  std::string commands;  ///< All that the server was sent.
};

// The whole script is handed over before the first command goes out, so replies pair with commands
// by order alone. The greeting and the reply to mode reader are both refusals, and the dialogue
// must go on regardless. Text in fields has to end in its own line break, since the blank line
// that closes the request follows it directly.
Outcome Replay(KvsNewsScheme scheme, const std::string& path, const std::string& replies,
               size_t buffer_size = 100'000, const std::string& fields = "") {
  KvsConfig config;
  KvsWorker worker(config, 0);
  worker.doc_buffer.resize(buffer_size);
  KvsConnection connection;
  connection.hostname = "h";
  connection.port = 119;
  const KvsFd server = ConnectToRecording(connection, "400 Not checked\r\n500 Nor this\r\n" + replies);
  const int result =
      KvsReadNews(worker, connection, scheme, "GET " + path + " HTTP/1.0\r\n" + fields + "\r\n");
  // The client's side is closed before the server's side is read, because reading to the end needs
  // an end to arrive.
  KvsDrainSocket(connection);
  KvsCloseConnection(connection);
  return {result < 0 ? std::to_string(result) : std::string(worker.doc_buffer.data(), result),
          KvsReadToEnd(server.get()).value_or("")};
}

TEST(NewsDialogue, SendsTheCommandsOfEachFormOfUrl) {
  const std::string since = "if-modified-since: any time\r\n";
  // A conditional request turns article into stat but leaves list alone. The numbers 10 and 12 of
  // the 211 reply become xover 10-12, while a refused group ends an overview at once and an
  // article is still asked for after it. Escapes such as %0D%0A go out as written, so a path
  // cannot break a command into two lines.
  const struct {
    KvsNewsScheme scheme;
    std::string path, fields, replies, commands;
  } cases[] = {
      {kNews, "//", "", "503 No\r\n", "list\r\n"},
      {kNntp, "/", since, "503 No\r\n", "list\r\n"},
      {kNews, "/a.b/", "", "211 3 10 12 a.b\r\n420 No\r\n", "group a.b\r\nxover 10-12\r\n"},
      {kNntp, "/a.b/", "", "411 No\r\n", "group a.b\r\n"},
      {kNews, "/x/y%0D%0A@h/", "", "430 No\r\n", "article <x/y%0D%0A@h/>\r\n"},
      {kNews, "/id@h", since, "430 No\r\n", "stat <id@h>\r\n"},
      {kNntp, "/a.b/17/", "", "411 No\r\n412 No\r\n", "group a.b\r\narticle 17\r\n"},
      {kNntp, "/a.b/17", since, "411 No\r\n412 No\r\n", "group a.b\r\nstat 17\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Replay(c.scheme, c.path, c.replies, 1000, c.fields).commands,
              "mode reader\r\n" + c.commands + "quit\r\n");
  }
}

TEST(NewsDialogue, MakesASoundAnswerOrNone) {
  const std::string overview = "211 3 1 3\r\n224 Here\r\n";
  const struct {
    const char* what;
    KvsNewsScheme scheme;
    std::string path, replies, answer;
  } cases[] = {
      {"groups", kNntp, "/", "215 Here\r\na 1 2 y\r\n no name\r\nb\r\n.\r\n",
       Page({"nntp://h/a", "nntp://h/b"})},
      {"a refused list", kNews, "/", "480 Log in\r\nnot.data\r\n", Page({})},
      {"empty and missing fields", kNews, "/g",
       overview + "1\t\t\t\t<a@h>\t<ref@h>\r\n2\ts\tf\td\r\n3\ts\tf\td\t<>\r\n4\ts\tf\td\t\t<ref@h>\r\n.\r\n",
       Page({"news://h/a@h"})},
      {"a long overview line", kNntp, "/g", overview + "1\t" + kLongText + "\r\n\tno number\r\n2\r\n.\r\n",
       Page({"nntp://h/g/1", "nntp://h/g/2"})},
      {"an unknown group", kNews, "/g", "411 No\r\n", kNotFound},
      {"garbage for a reply", kNews, "/a@h", "\xff\0\x01\n"s, kNotFound},
      {"periods, and a long line", kNews, "/a@h", "220 Here\r\nA: b\r\n\r\n..\r\n." + kLongText + "\r\n.\r\n",
       kOk + "A: b\r\n" + kPlain + "\r\n.\r\n" + kLongText + "\r\n"},
      {"a type of its own", kNews, "/a@h", "220 Here\ncontent-type: a/b\n\nbody\n.\n",
       kOk + "content-type: a/b\n\nbody\n"},
      {"no body", kNews, "/a@h", "220 Here\r\nA: b\r\n.\r\n", kOk + "A: b\r\n" + kPlain + "\r\n"},
      {"forged status lines", kNews, "/a@h",
       "220 Here\r\nhttp/1.0 404\r\nA: b\rHTTP/1.0 301\r\n\0HTTP/1.0 500\r\nContent-Type: a/b\n\r\nHTTP/1.0 403\r\n.\r\n"s,
       kOk + "Content-Type: a/b\n\nHTTP/1.0 403\r\n"},
      {"no reply", kNews, "/a@h", "", "-1"},
      {"a list that breaks off", kNews, "/", "215 Here\r\na 1 2 y\r\n", "-1"},
      {"an overview that breaks off", kNntp, "/g", overview + "1\ts", "-1"},
      {"an article that breaks off", kNews, "/a@h", "220 Here\r\nA: b\r\n\r\nbody\r\n.", "-1"},
  };
  for (const auto& c : cases) EXPECT_EQ(Replay(c.scheme, c.path, c.replies).answer, c.answer) << c.what;
}

// The answer takes 56 bytes and the buffer has 57. After the status line's 17, the Subject line's
// 30 would fit by themselves, but not with the 28 still needed for the type line and the blank
// line. The short header brings the total to 51, so the 18 bytes of the first body line are
// skipped and the 5 of the last one go in.
TEST(NewsDialogue, SkipsTheLinesOfAnArticleThatDoNotFit) {
  const std::string article =
      "220 Here\r\nSubject: far too long to fit\r\nA: b\r\n\r\ntoo long as well\r\nend\r\n.\r\n";
  const std::string answer = kOk + "A: b\r\n" + kPlain + "\r\nend\r\n";
  EXPECT_EQ(Replay(kNews, "/a@h", article, answer.size() + 1).answer, answer);
}

}  // namespace
}  // namespace quorvant
