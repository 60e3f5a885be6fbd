/*
 * Drives the connection functions over real sockets: connected pairs for reading, sending and
 * timeouts, and a loopback listener for accepting and connecting. The line reader may take more
 * off the socket than it returns, and the other readers have to use up those bytes first. A result
 * of -1 has to be read together with the error field, since it comes with error 0 when the data
 * have ended or none are waiting.
 */
#include "engine/core/net/connection.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <thread>

#include "engine/core/base/files.h"
#include "engine/core/net/host_cache.h"
#include "tests/support/socket_pair.h"

namespace quorvant {
namespace {

using namespace std::string_literals;

KvsConnection Listen() {
  KvsConnection listener;
  // Port 0 lets the system pick a free port, which is read back from the address once the socket
  // listens.
  listener.address = KvsSocketAddress(inet_addr("127.0.0.1"), 0);
  EXPECT_EQ(KvsOpenSocket(listener), 0);
  EXPECT_EQ(KvsListenAnyPort(listener), 0);
  listener.port = ntohs(listener.address.sin_port);
  listener.timeout = 1;
  return listener;
}

TEST(Connection, SplitsLinesAtLineFeedsNulsAndTheCeiling) {
  const std::string longest(kMaxLineLength, 'x');
  KvsConnection connection;
  const KvsFd peer =
      ConnectToRecording(connection, "123456789\r\n\n\xff!\0"s + longest + longest + "y\nunended");
  // The length leaves out the line feed that the buffer keeps, so "123456789\r\n" gives 10. A zero
  // byte also ends a line but is not kept. Text longer than the ceiling comes in pieces, the last
  // of them "y\n".
  const std::pair<int, std::string> lines[] = {
      {10, "123456789\r\n"},     {0, "\n"},  {2, "\xff!"}, {kMaxLineLength, longest},
      {kMaxLineLength, longest}, {1, "y\n"},
  };
  for (const auto& [length, line] : lines) {
    EXPECT_EQ(KvsReadLine(connection, 1), length);
    EXPECT_EQ(connection.buffer, line);
  }
  // Text that the peer ends without a line feed is not returned as a line.
  EXPECT_EQ(KvsReadLine(connection, 1), -1);
  EXPECT_EQ(connection.error, 0);
}

TEST(Connection, AllReadersSeeWhatTheLineReaderTookAhead) {
  KvsConnection connection;
  const KvsFd peer = ConnectToPair(connection);
  KvsWriteAll(peer.get(), "line\nfour and more");
  ASSERT_EQ(KvsReadLine(connection, 1), 4);
  // Succeeds without waiting even if the line reader has already taken "four and more" off the
  // socket.
  EXPECT_EQ(KvsWaitSocket(connection, 0, kWaitToRead), 0);
  std::string four(4, ' ');
  EXPECT_EQ(KvsReceiveExactly(connection, four), 0);
  EXPECT_EQ(four, "four");

  KvsWriteAll(peer.get(), std::string(3000, 'x'));
  // Has to drop both the leftover " and more" and the 3000 new bytes, or the wait below would
  // still find something to read.
  KvsDrainSocket(connection);
  EXPECT_EQ(KvsWaitSocket(connection, 0, kWaitToRead), -1);
  EXPECT_EQ(connection.error, 0);

  KvsWriteAll(peer.get(), "two");
  shutdown(peer.get(), SHUT_WR);
  EXPECT_EQ(KvsReceiveExactly(connection, four), -1);
  EXPECT_EQ(connection.error, kNetError);
}

TEST(Connection, ReadsToTheEndOrPastTheLimit) {
  const struct {
    size_t sent, limit, read;
    // The limit does not cut the data to size: with a limit of 1000, 10240 bytes are in the buffer
    // when the reading stops with an error.
    int error;
  } cases[] = {{0, 1000, 0, 0}, {30000, 30001, 30000, 0}, {30000, 1000, 10240, kNetLimitReached}};
  for (const auto& c : cases) {
    KvsConnection connection;
    connection.buffer = "stale";
    const KvsFd peer = ConnectToRecording(connection, std::string(c.sent, 'x'));
    EXPECT_EQ(socket_read(connection, c.limit), c.read);
    EXPECT_EQ(connection.buffer, std::string(c.read, 'x'));
    EXPECT_EQ(connection.error, c.error);
  }
}

TEST(Connection, GivesUpOnASilentPeerAndAtTheDeadlineOnAReadyOne) {
  KvsConnection connection;
  const KvsFd peer = ConnectToPair(connection);
  EXPECT_EQ(socket_read(connection, 1000), -1);
  EXPECT_EQ(connection.error, kNetTimeout);

  KvsWriteAll(peer.get(), "ready");
  // A deadline that has long passed wins over the bytes that are waiting.
  connection.deadline = 1;
  EXPECT_EQ(socket_read(connection, 1), -1);
  EXPECT_EQ(connection.error, kNetTimeout);
}

TEST(Connection, SendsMoreThanTheSocketHoldsAndSurvivesAClosedPeer) {
  const std::string text(4'000'000, 'x');
  KvsConnection connection;
  KvsFd peer = ConnectToPair(connection);
  // Has to read while the main thread sends, because the text does not fit into the socket's
  // buffers.
  std::thread reader([&] { EXPECT_TRUE(KvsReadToEnd(peer.get(), text.size()) == text); });
  EXPECT_EQ(KvsSendString(connection, text), 0);
  shutdown(connection.socket.get(), SHUT_WR);
  reader.join();

  // The peer is closed at once. Writing to it would by default raise SIGPIPE and end the test
  // program, so the send has to turn this into an error.
  ConnectToPair(connection).Close();
  EXPECT_EQ(KvsSendString(connection, "anyone there?"), -1);
  EXPECT_EQ(connection.error, kNetError);
}

TEST(Connection, AcceptsOnlyTheExpectedHost) {
  KvsConnection server = Listen();
  std::vector<KvsConnection> clients(2);
  for (size_t i = 0; i < clients.size(); ++i) {
    // On Linux all addresses that begin with 127 are local, so the two clients can come from
    // different hosts. They connect before anyone accepts, since the system completes connections
    // in the backlog, and one thread is enough.
    const std::string host = "127.0.0." + std::to_string(i + 2);
    const sockaddr_in from = KvsSocketAddress(inet_addr(host.c_str()), 0);
    ASSERT_EQ(KvsOpenSocket(clients[i]), 0);
    ASSERT_EQ(bind(clients[i].socket.get(), reinterpret_cast<const sockaddr*>(&from), sizeof from), 0);
    clients[i].address = server.address;
    ASSERT_EQ(KvsConnectSocket(clients[i]), 0);
    KvsSendString(clients[i], host + '\n');
  }
  ASSERT_EQ(KvsAcceptConnection(server, inet_addr("127.0.0.3")), 0);
  KvsReadLine(server, 1);
  EXPECT_EQ(server.buffer, "127.0.0.3\n");
  EXPECT_EQ(server.address.sin_port, clients[1].address.sin_port);
}

TEST(Connection, TellsWhyAHostWasNotReached) {
  KvsConfig config;
  KvsWorker worker(config, 0);
  // The cached failure answers for this name, so no name server is asked.
  KvsCacheHost(config, "unknown", std::nullopt);
  const auto failure = [&](std::string_view host, int port) {
    const KvsConnection connection = KvsOpenHttpSocket(worker, host, port, 1);
    EXPECT_EQ(!connection.socket, connection.error != 0);
    return connection.error;
  };
  KvsConnection server = Listen();
  // The port is checked first: the same name with a real port gives kNetUnknownHost below.
  EXPECT_EQ(failure("unknown", 0), kNetError);
  EXPECT_EQ(failure("", server.port), kNetError);
  EXPECT_EQ(failure("unknown", server.port), kNetUnknownHost);

  // Two connections that nobody accepts fill the backlog, and the third is left waiting.
  EXPECT_EQ(failure("127.0.0.1", server.port), 0);
  // The first connection was closed when the lambda returned, but it keeps its place in the queue
  // because nobody has accepted it.
  EXPECT_EQ(failure("127.0.0.1", server.port), 0);
  EXPECT_EQ(failure("127.0.0.1", server.port), kNetCannotConnect);

  KvsCloseConnection(server);
  EXPECT_EQ(failure("127.0.0.1", server.port), kNetCannotConnect);
  EXPECT_EQ(worker.ftp.hostname, "");
}

}  // namespace
}  // namespace quorvant
