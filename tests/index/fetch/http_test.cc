/*
 * Fetches over HTTP and HTTPS from nginx servers and from scripted peers that break off, stall or
 * answer slowly. Outcome gives the answer itself or an error number as text, so one string
 * comparison covers both. The worker's limits are set before a fetch: read_timeout bounds the wait
 * for more data, and doc_timeout the document as a whole. The Https fixture adds an authority of
 * its own, against which the servers' certificates are checked.
 */
#include "engine/index/fetch/http.h"

#include <gmock/gmock.h>
#include <sys/socket.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "engine/core/base/text.h"
#include "tests/support/nginx.h"
#include "tests/support/retrieval.h"
#include "tests/support/scripted_peer.h"

namespace quorvant {
namespace {

using namespace std::string_literals;
using testing::AllOf;
using testing::EndsWith;
using testing::StartsWith;

constexpr char kRequest[] = "GET /page.txt HTTP/1.0\r\n\r\n";

// Sends a byte every 100 ms, for 30 seconds at the longest or until a send fails. Data keeps
// coming, so a read limit of 30 seconds does not expire and the document limit has to end the
// fetch.
void Trickle(PeerConnection& client) {
  for (int i = 0; i < 300 && client.Send("x"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

TEST(Http, TakesAnAnswerWholeOrCutToTheBuffer) {
  const TempDir site;
  const std::string page = std::string(300'000, 'x') + "\0\xff the end"s;
  site.Write("page.txt", page);
  const Nginx server(site.path());
  RetrievalEngine engine;
  const std::string answer =
      engine.Outcome(KvsFetchHttp(engine.worker, kRequest, "localhost", server.port()));
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK\r\n") && answer.ends_with("\r\n\r\n" + page));

  // The last byte of the buffer is for the NUL, so these sizes leave 0, 1 and 15 characters.
  // Fifteen is just "HTTP/1.1 200 OK", which stays the same from one answer to the next, unlike a
  // date further on.
  for (const size_t size : {1, 2, 16}) {
    engine.worker.doc_buffer = std::vector<char>(size, '#');
    EXPECT_EQ(engine.Outcome(KvsFetchHttp(engine.worker, kRequest, kLoopback, server.port())),
              answer.substr(0, size - 1));
  }
  EXPECT_EQ(KvsFetchHttp(engine.worker, kRequest, kLoopback, FreePort()), kNetCannotConnect);
}

TEST(Http, OutlivesAPeerThatMisbehaves) {
  const struct {
    const char* what;
    ScriptedPeer::Script script;
    std::string outcome;
    // Both limits are long unless a case shortens one, so -2 can be traced to the limit under
    // test: the read limit for a stall, the document limit for a trickle.
    int read_timeout = 30, doc_timeout = 30;
  } cases[] = {
      {"closes", [](PeerConnection&) {}, ""},
      {"sends garbage", [](PeerConnection& client) { client.Send("\xff\0\n"s); }, "\xff\0\n"s},
      {"resets", [](PeerConnection& client) { client.Send("HTTP/1.0 200 OK\r\n\r\n"), client.Reset(); },
       "-1"},
      {"stalls", [](PeerConnection& client) { client.Send("HTTP/1.0 200 OK\r\n\r\n"), client.Stall(); }, "-2",
       1},
      {"trickles", Trickle, "-2", 30, 1},
  };
  RetrievalEngine engine;
  for (const auto& c : cases) {
    const ScriptedPeer peer([&](PeerConnection& client) {
      // The request is read before the script acts. Closing a socket with unread data sends a
      // reset, and the case that closes would then give -1 in place of an empty answer.
      EXPECT_EQ(client.ReadRequest(), kRequest);
      c.script(client);
    });
    engine.worker.read_timeout = c.read_timeout;
    engine.worker.doc_timeout = c.doc_timeout;
    EXPECT_EQ(engine.Outcome(KvsFetchHttp(engine.worker, kRequest, kLoopback, peer.port())), c.outcome)
        << c.what;
  }
}

TEST(Http, TheDocumentTimeBeginsOnceTheRequestIsSent) {
  // More than the buffers of both ends hold, so that the send waits for the peer.
  const std::string request = "GET / HTTP/1.0\r\nX: " + std::string(32'000'000, 'x') + "\r\n\r\n";
  std::atomic<bool> fetched = false;
  const auto take_late = [&](PeerConnection& client) {
    std::this_thread::sleep_for(std::chrono::seconds(2));
    std::vector<char> chunk(1 << 20);
    // Takes the request to its last byte before answering, since bytes left unread could turn the
    // close into a reset and lose the answer.
    for (size_t taken = 0; taken < request.size();) {
      const ssize_t count = recv(client.socket(), chunk.data(), chunk.size(), 0);
      if (count <= 0) return;
      taken += count;
    }
    client.Send("HTTP/1.0 200 OK\r\n\r\nlate");
  };
  const auto take_nothing = [&](PeerConnection&) {
    for (int i = 0; i < 600 && !fetched; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  };
  const std::pair<ScriptedPeer::Script, std::string> cases[] = {
      {take_late, "HTTP/1.0 200 OK\r\n\r\nlate"},
      {take_nothing, "-1"},
  };
  // With a document limit of one second, the peer that starts reading after two still gets its
  // answer through, so time spent sending is not counted. A send that stays blocked ends in -1,
  // not in the -2 of a timeout.
  RetrievalEngine engine;
  engine.worker.doc_timeout = 1;
  for (const auto& [script, outcome] : cases) {
    fetched = false;
    const ScriptedPeer peer(script);
    EXPECT_EQ(engine.Outcome(KvsFetchHttp(engine.worker, request, kLoopback, peer.port())), outcome);
    // Set while the peer is still in scope, so that take_nothing leaves its loop within 100 ms
    // instead of running on for up to 60 seconds.
    fetched = true;
  }
}

TEST(Http, ClassifiesStatusesAtTheEdgesOfTheirRanges) {
  // Ranges are tested on both sides of their ends: 305 is still in class 400 but 306 in class 0,
  // and likewise 415 and 416, 505 and 506. Statuses 503 and 504 form a class inside the range from
  // 500 to 505.
  const std::pair<int, std::vector<int>> classes[] = {{1, {1}},
                                                      {200, {200}},
                                                      {206, {206}},
                                                      {301, {301, 302, 303}},
                                                      {304, {304}},
                                                      {503, {503, 504}},
                                                      {400, {300, 305, 400, 415, 500, 502, 505}},
                                                      {0, {0, 201, 306, 307, 399, 416, 506}}};
  for (const auto& [expected, statuses] : classes) {
    for (const int status : statuses) EXPECT_EQ(KvsHttpStatusClass(status), expected) << status;
  }
}

/// Trusts one authority of its own for as long as it lives.
class Https : public testing::Test {
 protected:
  Https() {
    files_.Write("page.txt", page_);
    MakeCertificate("authority", "");
    // OpenSSL takes its default authorities from this variable, so it must be set before the first
    // HTTPS fetch. It holds for the whole process, hence the destructor clears it before the
    // directory goes.
    setenv("SSL_CERT_FILE", (files_ / "authority.crt").c_str(), 1);
  }
  ~Https() override { unsetenv("SSL_CERT_FILE"); }

  /// The settings of a server whose certificate is for `names`.
  std::string Certificate(const std::string& names, bool trusted = true) {
    // Without the -CA options openssl signs the certificate with its own key, so the test
    // authority does not vouch for it. A new call overwrites server.crt and server.key, so start
    // the server before asking for another.
    MakeCertificate("server", "-addext subjectAltName=" + names +
                                  (trusted ? " -CA authority.crt -CAkey authority.key" : ""));
    return KvsFormat("ssl_certificate %s; ssl_certificate_key %s;", (files_ / "server.crt").c_str(),
                     (files_ / "server.key").c_str());
  }

  std::string Fetch(const char* host, int port) {
    return engine_.Outcome(KvsFetchHttps(engine_.worker, kRequest, host, port));
  }

  const std::string page_ = std::string(100'000, 'x') + " the end";
  TempDir files_;
  RetrievalEngine engine_;

 private:
  void MakeCertificate(const std::string& name, const std::string& options) {
    // The cd lets options name authority.crt without its path. The options reach the shell
    // unquoted, so the names in them must have no spaces.
    Shell("cd " + files_.path() + " && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes" +
          " -subj /CN=" + name + " -keyout " + name + ".key -out " + name + ".crt " + options);
  }
};

TEST_F(Https, SendsTheRequestOnlyToAVerifiedPeer) {
  // An address has to be named as an IP entry: a certificate for localhost does not cover
  // 127.0.0.1. In the last case the lowered cipher level lets the server offer TLSv1.1, so that
  // the refusal comes from the client.
  const struct {
    const char *names, *host, *protocols;
    bool trusted, fetched;
  } cases[] = {
      {"DNS:localhost", "localhost", "TLSv1.3", true, true},
      {"IP:127.0.0.1", "127.0.0.1", "TLSv1.2", true, true},
      {"DNS:localhost", "localhost", "TLSv1.3", false, false},
      {"DNS:other.test", "localhost", "TLSv1.3", true, false},
      {"DNS:localhost", "127.0.0.1", "TLSv1.3", true, false},
      {"DNS:localhost", "localhost", "TLSv1.1; ssl_ciphers DEFAULT:@SECLEVEL=0", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(KvsFormat("%s for %s, %s", c.names, c.host, c.protocols));
    const Nginx server(files_.path(), Certificate(c.names, c.trusted) + "ssl_protocols " + c.protocols + ';',
                       "ssl");
    const std::string answer = Fetch(c.host, server.port());
    if (c.fetched) {
      EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK") && answer.ends_with("\r\n\r\n" + page_));
    } else {
      EXPECT_EQ(answer, "-1");
      // The -1 alone would not tell whether the request had already gone out; the server's log
      // does.
      EXPECT_THAT(server.AccessLog(), testing::Not(testing::HasSubstr("GET")));
    }
  }
}

TEST_F(Https, NamesTheServerAndLoadsTheAuthoritiesOnce) {
  const Nginx server(files_.path(),
                     Certificate("DNS:localhost,IP:127.0.0.1") + "return 200 [$ssl_server_name];", "ssl");
  EXPECT_THAT(Fetch("localhost", server.port()), EndsWith("[localhost]"));
  // The second fetch can still verify the server because the authorities were loaded by the first.
  // It connects by address, for which no server name is sent, hence the empty brackets.
  files_.Write("authority.crt", "");
  EXPECT_THAT(Fetch(kLoopback, server.port()), AllOf(StartsWith("HTTP/1.1 200"), EndsWith("[]")));
}

TEST_F(Https, StopsASlowAnswerAtTheDeadline) {
  // At 2 KB a second the page of 100,008 bytes would take some 49 seconds, so the deadline falls
  // in the middle of the body.
  const Nginx server(files_.path(), Certificate("DNS:localhost") + "limit_rate 2k;", "ssl");
  engine_.worker.doc_timeout = 1;
  EXPECT_EQ(Fetch("localhost", server.port()), "-2");
}

TEST_F(Https, OutlivesAPeerThatSpoilsTheHandshake) {
  // The header of a TLS handshake record that announces 0x1000, or 4096, bytes. Trickle adds 300
  // at most, so the record stays incomplete and the handshake waits until the document limit.
  const std::string long_record = "\x16\x03\x03\x10\x00"s;
  const struct {
    const char* what;
    ScriptedPeer::Script script;
    std::string outcome;
    int read_timeout = 30, doc_timeout = 30;
  } cases[] = {
      {"closes", [](PeerConnection&) {}, "-1"},
      {"resets", [](PeerConnection& client) { client.Read(1), client.Reset(); }, "-1"},
      {"speaks HTTP", [](PeerConnection& client) { client.Send("HTTP/1.0 200 OK\r\n\r\n"), client.Stall(); },
       "-1"},
      {"stalls", [](PeerConnection& client) { client.Stall(); }, "-2", 1},
      {"trickles", [&](PeerConnection& client) { client.Send(long_record), Trickle(client); }, "-2", 30, 1},
  };
  for (const auto& c : cases) {
    const ScriptedPeer peer(c.script);
    engine_.worker.read_timeout = c.read_timeout;
    engine_.worker.doc_timeout = c.doc_timeout;
    EXPECT_EQ(Fetch(kLoopback, peer.port()), c.outcome) << c.what;
  }
}

}  // namespace
}  // namespace quorvant
