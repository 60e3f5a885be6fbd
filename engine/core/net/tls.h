// A verified TLS session over a connection: the one place that calls OpenSSL.
#pragma once

#include <sys/types.h>

#include <memory>
#include <span>
#include <string_view>

#include "engine/core/base/descriptor.h"
#include "engine/core/records/config.h"
#include "engine/core/records/handles.h"

struct ssl_st;

namespace quorvant {

/// The client's side of a session. Its calls return and wait as their namesakes in connection.h do, and
/// leave kNetTimeout or kNetError in the connection's `error`. It belongs to the thread that made it.
class KvsTlsSession {
 public:
  /// `connection` is open, and outlives the session.
  explicit KvsTlsSession(KvsConnection& connection);

  /// Negotiates TLS 1.2 or later. Fails unless a trusted authority vouches for the peer under the
  /// connection's `hostname`. The other calls need its success.
  int Handshake(KvsConfig& config);

  int SendString(std::string_view bytes);

  /// The data ends with the peer's closing alert, or with the connection.
  ssize_t ReceiveSome(std::span<char> space);

  /// Sends the closing alert, and does not wait for the peer's.
  void Shutdown();

 private:
  template <typename Call>
  int Complete(Call call);

  KvsConnection& connection_;
  KvsSigpipeBlock sigpipe_block_;  // OpenSSL writes with write(2), and may do so in any call.
  std::unique_ptr<ssl_st, void (*)(ssl_st*)> ssl_;
};

}  // namespace quorvant
