// The HTML parser: one pass over a document for its fields, its words and its links.
#pragma once

#include "engine/core/records/document.h"
#include "engine/core/records/server.h"
#include "engine/core/records/worker.h"
#include "engine/core/url/url.h"

namespace quorvant {

/// Reads `document.body` up to its first NUL, recoding it in place at the first body tag. Replaces the
/// document's title, keywords, description and excerpt, collects its words and cross-words into the worker,
/// and queues its links. `url` is the document's own URL. The caller has selected the default language, and
/// holds no resource. Any input is accepted; returns 0.
int KvsScanHtmlDocument(KvsWorker& worker, const KvsServer& server, const KvsUrl& url, KvsDocument& document);

}  // namespace quorvant
