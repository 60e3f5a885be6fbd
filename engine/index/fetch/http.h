// The retrievers of http: and https: URLs (answer.h has their contract), and what a status means for a URL.
#pragma once

#include <string_view>

#include "engine/core/records/worker.h"

namespace quorvant {

/// Sends `request` and takes the answer byte for byte, until the peer closes or the buffer is full. The
/// connect and each wait for the answer may last `read_timeout`, and the answer `doc_timeout` from the end
/// of the send. A send that fails, or that the peer stops taking for kPeerWaitSeconds, is kNetError.
int KvsFetchHttp(KvsWorker& worker, std::string_view request, std::string_view host, int port);

/// The same over TLS 1.2 or later, whose handshake must end within `doc_timeout` of the connect, and whose
/// send may take `read_timeout` at each pause. Unless the peer's certificate verifies and names `host`,
/// nothing is sent and the result is kNetError. The first fetch of a configuration loads the trusted
/// authorities, from OpenSSL's default paths or from SSL_CERT_FILE and SSL_CERT_DIR.
int KvsFetchHttps(KvsWorker& worker, std::string_view request, std::string_view host, int port);

/// How the indexing step treats an answer.
enum KvsStatusClass : int {
  kClassUnhandled = 0,
  kClassNoStatusLine = 1,  ///< Also the status that stands for an answer without a status line.
  kClassOk = 200,
  kClassPartial = 206,
  kClassRedirect = 301,
  kClassNotModified = 304,
  kClassBadUrl = 400,
  kClassRetry = 503,
};

KvsStatusClass KvsHttpStatusClass(int status);

}  // namespace quorvant
