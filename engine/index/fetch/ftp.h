// The retriever of ftp: URLs that go through no proxy. answer.h has its contract.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/core/records/worker.h"

namespace quorvant {

/// Path and file name are as a URL writes them: the server gets them with their "%XX" escapes decoded (a "+"
/// is a plus sign), and the links of a listing begin with the path as it is written.
struct KvsFtpRequest {
  std::string_view host{};
  int port = 0;
  std::string_view path{};      ///< The directory, with its last slash.
  std::string_view filename{};  ///< Empty: the directory is listed, as a page of links.
  std::string_view user{};      ///< Empty: the anonymous login.
  std::string_view password{};  ///< Empty: the configuration's `ftp_anonymous_password`.
  /// A file of exactly this time is answered 304, unless the time is 0 or less. Pass 0 when the body is
  /// needed in any case: when the run is forced, or the row is marked as a copy.
  int64_t last_mod_time = 0;
  bool head = false;  ///< Only test a file for its existence and date.
};

/// A login refused for good (a reply of class 5) is answered 401, and a listing or a file refused for good
/// 403. So is a name that decodes to CR, LF or NUL, which no command can carry: nothing is sent for it. A
/// listing or a file that the server refuses for now (class 4) is answered 503, which the indexing step takes
/// for a fault of that document alone; but the refusal that ends a transfer cut short at the size of the
/// document buffer is 403, since it would come on every visit. A server that is busy (class 4 to the
/// greeting, the login or TYPE) gives kNetError, as one that hangs up (421 to any command). A file of unknown
/// modification time, whatever the server said to MDTM, is fetched and never answered 304. The worker stays
/// logged in for the next fetch from the same host, port and user; when the server has closed that
/// connection, the fetch is repeated once on a new one. All of it may last `doc_timeout`.
int KvsFetchFtp(KvsWorker& worker, const KvsFtpRequest& request);

}  // namespace quorvant
