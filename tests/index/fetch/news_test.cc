/*
 * Fetches news over real connections, first from a news server that holds two articles and then
 * from scripted peers that misbehave. Each request passes through the public fetch functions and a
 * RetrievalEngine, whose worker is reused from one case to the next, so a fetch must leave it fit
 * for another. The first test compares whole answers or their fixed parts, and the second expects
 * the failure codes for timeouts and for a refused connection.
 */
#include "engine/index/fetch/news.h"

#include <gmock/gmock.h>

#include "tests/support/news_server.h"
#include "tests/support/retrieval.h"
#include "tests/support/scripted_peer.h"

namespace quorvant {
namespace {

using testing::AllOf;
using testing::EndsWith;
using testing::HasSubstr;
using testing::StartsWith;

TEST(News, ReadsGroupsOverviewsAndArticlesOfARealServer) {
  NewsServer server;
  server.AddGroup("test.group");
  // The text is given in its form on the wire, so the line of two periods must come back as one.
  server.Post("test.group", "one@test", "First", "Dots:\r\n..\r\nend");
  server.Post("test.group", "two@test", "Second", "Text");
  const auto links = [&](const char* scheme, std::initializer_list<const char*> names) {
    std::string body = "<HTML><BODY>\n";
    for (const char* name : names) body += "<A HREF=\"" + server.Url(scheme, name) + "\"></A>\n";
    return EndsWith(body + "</BODY></HTML>\n");
  };
  // The header in between is the server's own, so only its ends and the subject are pinned down.
  const auto first = AllOf(StartsWith("HTTP/1.0 200 OK\r\n"), HasSubstr("\r\nSubject: First\r\n"),
                           EndsWith("\r\nContent-Type: text/plain\r\n\r\nDots:\r\n.\r\nend\r\n"));
  const std::string since = "If-Modified-Since: Sun, 06 Nov 1994 08:49:37 GMT\r\n";
  const std::string not_found = "HTTP/1.0 404 Not found\r\n\r\n";
  const std::string not_modified = "HTTP/1.0 304 Not Modified\r\n\r\n";
  // With the condition set, an article that exists gives 304 and a missing one still gives 404.
  // The matcher type lets exact strings and partial matches share a column.
  const struct {
    decltype(&KvsFetchNews) fetch;
    std::string path, fields;
    testing::Matcher<std::string> answer;
  } cases[] = {
      {KvsFetchNews, "/", "", links("news", {"test.group"})},
      {KvsFetchNntp, "/", "", links("nntp", {"test.group"})},
      {KvsFetchNews, "/test.group", "", links("news", {"one@test", "two@test"})},
      {KvsFetchNntp, "/test.group/", "", links("nntp", {"test.group/10", "test.group/11"})},
      {KvsFetchNews, "/one@test", "", first},
      {KvsFetchNntp, "/test.group/10", "", first},
      {KvsFetchNews, "/one@test", since, not_modified},
      {KvsFetchNntp, "/test.group/11", since, not_modified},
      {KvsFetchNews, "/gone@test", since, not_found},
      {KvsFetchNntp, "/test.group/12", "", not_found},
      {KvsFetchNews, "/no.group", "", not_found},
  };
  RetrievalEngine engine;
  for (const auto& c : cases) {
    const std::string request = "GET " + c.path + " HTTP/1.0\r\n" + c.fields + "\r\n";
    EXPECT_THAT(engine.Outcome(c.fetch(engine.worker, request, kLoopback, server.port())), c.answer)
        << request;
  }
}

TEST(News, GivesUpOnAServerThatStallsOrNeverEnds) {
  // The silent peer must trip the read timeout. The other two keep sending, so no single read
  // waits long and only the limit on the whole document can stop them, even where no line ever
  // ends.
  const struct {
    std::string repeated;
    int read_timeout, doc_timeout;
  } cases[] = {{"", 1, 30}, {"one.more 1 2 y\r\n", 30, 1}, {"a line without end ", 30, 1}};
  RetrievalEngine engine;
  for (const auto& c : cases) {
    const ScriptedPeer peer([&](PeerConnection& client) {
      client.Send("200 Hello\r\n200 Reader\r\n215 Groups\r\n");
      // All three replies are sent up front, and the flood then runs until a send fails; an empty
      // text skips it and goes straight to the stall.
      for (int i = 0; i < 100'000'000 && !c.repeated.empty() && client.Send(c.repeated); ++i) continue;
      client.Stall();
    });
    engine.worker.read_timeout = c.read_timeout;
    engine.worker.doc_timeout = c.doc_timeout;
    EXPECT_EQ(KvsFetchNews(engine.worker, "GET / HTTP/1.0\r\n\r\n", kLoopback, peer.port()), kNetTimeout);
  }
  EXPECT_EQ(KvsFetchNntp(engine.worker, "GET / HTTP/1.0\r\n\r\n", kLoopback, FreePort()), kNetCannotConnect);
}

}  // namespace
}  // namespace quorvant
