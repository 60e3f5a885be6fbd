// The HTTP/1.0 request of a step, and where it goes.
#pragma once

#include <string>
#include <string_view>

#include "engine/index/step/stages.h"

namespace quorvant {

/// The host that a step talks to.
struct KvsPeer {
  std::string host;
  int port = 0;
  bool is_proxy = false;
};

/// The server entry's proxy for http: and ftp: URLs if it has one, else the host of `fetch_url`.
KvsPeer KvsPeerOf(const KvsStep& step);

/// The host and port of `fetch_url`, whether the request goes to it or through a proxy: the peer whose
/// failures a proxy passes on.
KvsPeer KvsServerOf(const KvsStep& step);

/// The whole request, with its empty line; conditional on the stored date but for a site's robots.txt. Never
/// send it for a host name with a blank or a control byte.
std::string KvsBuildRequest(const KvsStep& step);

}  // namespace quorvant
