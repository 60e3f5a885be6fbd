// The retrievers of Usenet news over NNTP (RFC 977, with XOVER). answer.h has their contract.
#pragma once

#include <string_view>

#include "engine/core/net/connection.h"
#include "engine/core/records/worker.h"

namespace quorvant {

/// Fetches what the path of `request` names: "/" the groups and "/group" its articles, both as pages of
/// links, and "/id@host" an article. Under If-Modified-Since an article that still exists is answered 304.
/// What the server does not have is answered 404; data that breaks off is kNetError.
int KvsFetchNews(KvsWorker& worker, std::string_view request, std::string_view host, int port);

/// The same, but an article is named "/group/number".
int KvsFetchNntp(KvsWorker& worker, std::string_view request, std::string_view host, int port);

enum class KvsNewsScheme { kNews, kNntp };

/// The dialogue of either retriever, from the greeting to "quit", on a connection that is open.
int KvsReadNews(KvsWorker& worker, KvsConnection& server, KvsNewsScheme scheme, std::string_view request);

}  // namespace quorvant
