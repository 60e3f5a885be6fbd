// The mirror: local copies of fetched documents under a server entry's `MirrorRoot`, and of their headers
// under its `MirrorHeadersRoot`. No URL leads outside these roots.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/records/worker.h"
#include "engine/core/url/url.h"

namespace quorvant {

enum KvsMirrorResult : int {
  kMirrorMissing = -1,
  kMirrorStale = -2,
  kMirrorNoDirectory = -3,
  kMirrorNoFile = -4,
};

/// Answers like a retriever from a copy that is no older than `MirrorPeriod`. 0 when the entry's mirror is
/// not for reading; kMirrorMissing or kMirrorStale with `message` set.
int KvsReadMirror(KvsWorker& worker, const KvsServer& server, const KvsUrl& url, std::string& message);

/// Replaces the copies, each whole or not at all. `header` lacks its last line end and the empty line.
/// 0, or kMirrorNoDirectory or kMirrorNoFile with `message` set.
int KvsWriteMirror(const KvsServer& server, const KvsUrl& url, std::string_view header, std::string_view body,
                   std::string& message);

}  // namespace quorvant
