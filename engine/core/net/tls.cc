#include "engine/core/net/tls.h"

#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <mutex>
#include <string>

#include "engine/core/net/connection.h"

namespace quorvant {
namespace {

std::shared_ptr<SSL_CTX> MakeContext() {
  std::shared_ptr<SSL_CTX> context(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
  if (!context || SSL_CTX_set_min_proto_version(context.get(), TLS1_2_VERSION) != 1 ||
      SSL_CTX_set_default_verify_paths(context.get()) != 1) {
    return nullptr;
  }
  SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr);
  // Many servers end an HTTP/1.0 answer by closing, without the alert.
  SSL_CTX_set_options(context.get(), SSL_OP_IGNORE_UNEXPECTED_EOF);
  return context;
}

/// An address must be among the certificate's addresses, and may not be sent as a server name (RFC 6066).
bool ExpectPeer(SSL* ssl, const std::string& host) {
  if (X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str()) == 1) return true;
  SSL_set_hostflags(ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  return SSL_set_tlsext_host_name(ssl, host.c_str()) == 1 && SSL_set1_host(ssl, host.c_str()) == 1;
}

}  // namespace

KvsTlsSession::KvsTlsSession(KvsConnection& connection) : connection_(connection), ssl_(nullptr, SSL_free) {}

/// Repeats an OpenSSL call until it no longer asks for a wait: 1 when it succeeded, 0 when the data has
/// ended, or -1.
template <typename Call>
int KvsTlsSession::Complete(Call call) {
  // A peer that always has a record ready never makes us wait, and must meet the deadline all the same.
  while (!KvsIsPastDeadline(connection_)) {
    ERR_clear_error();
    const int outcome = SSL_get_error(ssl_.get(), call());
    if (outcome == SSL_ERROR_NONE) return 1;
    if (outcome == SSL_ERROR_ZERO_RETURN) return 0;
    if (outcome != SSL_ERROR_WANT_READ && outcome != SSL_ERROR_WANT_WRITE) {
      ERR_clear_error();  // The queue is the thread's, and the database client uses it too.
      return KvsSetConnectionError(connection_, kNetError);
    }
    const KvsWaitMode mode = outcome == SSL_ERROR_WANT_READ ? kWaitToRead : kWaitToWrite;
    if (KvsWaitSocket(connection_, connection_.timeout, mode) < 0) break;
  }
  return KvsSetConnectionError(connection_, kNetTimeout);
}

int KvsTlsSession::Handshake(KvsConfig& config) {
  std::call_once(config.tls_context_made, [&] { config.tls_context = MakeContext(); });
  if (config.tls_context) ssl_.reset(SSL_new(config.tls_context.get()));
  const int socket = connection_.socket.get();
  if (!ssl_ || !ExpectPeer(ssl_.get(), connection_.hostname) || SSL_set_fd(ssl_.get(), socket) != 1 ||
      fcntl(socket, F_SETFL, O_NONBLOCK) < 0) {
    ERR_clear_error();
    return KvsSetConnectionError(connection_, kNetError);
  }
  // Or else one call would go on for as long as the peer sends records that hold no data.
  SSL_clear_mode(ssl_.get(), SSL_MODE_AUTO_RETRY);
  const int result = Complete([&] { return SSL_connect(ssl_.get()); });
  if (result == 0) connection_.error = kNetError;
  return result > 0 ? 0 : -1;
}

int KvsTlsSession::SendString(std::string_view bytes) {
  size_t sent = 0;
  const int result = Complete([&] { return SSL_write_ex(ssl_.get(), bytes.data(), bytes.size(), &sent); });
  if (result == 0) connection_.error = kNetError;
  return result > 0 ? 0 : -1;
}

ssize_t KvsTlsSession::ReceiveSome(std::span<char> space) {
  size_t count = 0;
  const int result = Complete([&] { return SSL_read_ex(ssl_.get(), space.data(), space.size(), &count); });
  return result > 0 ? static_cast<ssize_t>(count) : result;
}

void KvsTlsSession::Shutdown() {
  SSL_shutdown(ssl_.get());
  ERR_clear_error();
}

}  // namespace quorvant
