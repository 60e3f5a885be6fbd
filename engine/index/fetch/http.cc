/*
 * Sends a ready-made request to a server, plainly or over TLS, and receives the answer straight
 * into the worker's document buffer. Both fetchers open a connection, then share SendRequest and
 * ReceiveAnswer, handing them the calls that suit their transport. The connection record carries
 * the deadline and the error between these steps. A separate table sorts status codes into the
 * ways of handling them.
 */
#include "engine/index/fetch/http.h"

#include "engine/core/net/connection.h"
#include "engine/core/net/tls.h"
#include "engine/index/fetch/answer.h"

namespace quorvant {
namespace {

struct StatusRange {
  int first;
  int last;
  KvsStatusClass handling;
};

// Both ends of a range belong to it. 404 falls in 400 to 415 and is kClassBadUrl; 306 is in no
// range and so is kClassUnhandled.
constexpr StatusRange kStatusRanges[] = {
    {1, 1, kClassNoStatusLine}, {200, 200, kClassOk},       {206, 206, kClassPartial},
    {300, 300, kClassBadUrl},   {301, 303, kClassRedirect}, {304, 304, kClassNotModified},
    {305, 305, kClassBadUrl},   {400, 415, kClassBadUrl},   {500, 502, kClassBadUrl},
    {503, 504, kClassRetry},    {505, 505, kClassBadUrl},
};

/// Lets `receive` fill the document buffer in place, and returns the retriever's result.
template <typename Receive>
int ReceiveAnswer(KvsWorker& worker, const KvsConnection& server, Receive receive) {
  KvsAnswer answer(worker);
  // A full buffer ends the loop just as the end of the data does, so an overlong answer is cut and
  // still finished. An error gives up what has arrived.
  while (answer.room() > 0) {
    const ssize_t count = receive(answer.Space());
    if (count < 0) return server.error;
    if (count == 0) break;
    answer.Commit(count);
  }
  return answer.Finish();
}

/// Sends the whole request, for which the peer has kPeerWaitSeconds at each pause; any failure of it is
/// kNetError. The answer's `doc_timeout` runs from the end of the send.
template <typename Send>
int SendRequest(KvsWorker& worker, KvsConnection& server, Send send) {
  server.deadline = 0;
  if (send() < 0) return KvsSetConnectionError(server, kNetError);
  KvsSetDeadline(server, worker.doc_timeout);
  return 0;
}

}  // namespace

int KvsFetchHttp(KvsWorker& worker, std::string_view request, std::string_view host, int port) {
  KvsConnection server = KvsOpenHttpSocket(worker, host, port, worker.read_timeout);
  if (!server.socket || SendRequest(worker, server, [&] { return KvsSendString(server, request); }) < 0)
    return server.error;
  return ReceiveAnswer(worker, server, [&](std::span<char> space) { return KvsReceiveSome(server, space); });
}

int KvsFetchHttps(KvsWorker& worker, std::string_view request, std::string_view host, int port) {
  KvsConnection server = KvsOpenHttpSocket(worker, host, port, worker.read_timeout);
  if (!server.socket) return server.error;
  // Declared after `server`, so it is destroyed first, while the connection it was built on still
  // exists.
  KvsTlsSession session(server);
  if (session.Handshake(*worker.config) < 0 ||
      SendRequest(worker, server, [&] { return session.SendString(request); }) < 0) {
    return server.error;
  }
  const int result =
      ReceiveAnswer(worker, server, [&](std::span<char> space) { return session.ReceiveSome(space); });
  // The closing exchange is left out after a failed receive, and `result` stays the outcome
  // whatever it does.
  if (result >= 0) session.Shutdown();
  return result;
}

KvsStatusClass KvsHttpStatusClass(int status) {
  for (const StatusRange& range : kStatusRanges) {
    if (status >= range.first && status <= range.last) return range.handling;
  }
  return kClassUnhandled;
}

}  // namespace quorvant
