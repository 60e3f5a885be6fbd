// The server table: which URLs may be indexed, and with which parameters.
#pragma once

#include <string>

#include "engine/core/records/config.h"
#include "engine/core/records/server.h"

namespace quorvant {

/// Gives every field its initial value. Returns 0.
int KvsResetServer(KvsServer& server);

/// Appends a copy of `model` with these KvsServerFlag bits. With kFlagQueueStartUrls in `flags`, a prefix is
/// narrowed to what its `Follow` allows, and its URL and robots.txt are queued.
/// 0, or 1 with the configuration's error set. Entries found before may move.
int KvsRegisterServer(KvsConfig& config, const KvsServer& model, int flags, int match_flags);

/// The first entry that takes `url`, whose escapes of unreserved characters are decoded (KvsDecodeUnreserved)
/// and whose ".." segments are removed first, so that the filters then see it as a link would be listed.
/// `alias`, when given,
/// receives what that entry's alias makes of the URL, and is left alone when it makes nothing of it.
const KvsServer* KvsLookupServer(const KvsConfig& config, std::string& url, std::string* alias = nullptr);

void KvsClearServerTable(KvsConfig& config);

/// An order for driving programs: longer URLs first, and of equal lengths the later entry.
int KvsCompareServers(const KvsServer& a, const KvsServer& b);
void KvsOrderServerTable(KvsConfig& config);

}  // namespace quorvant
