// The retriever of exec: and cgi: URLs, whose documents are the output of local programs.
#pragma once

#include "engine/core/records/worker.h"
#include "engine/core/url/url.h"

namespace quorvant {

/// Runs the program at the URL's path, without a shell. For "exec" the query is its one argument; for "cgi"
/// it is in QUERY_STRING, and the answer gets a status line unless the file name begins with "nph-".
/// Cuts the query off `url`'s file name. A program that cannot be started gives an error status.
int KvsFetchExec(KvsWorker& worker, const KvsDocument& document, KvsUrl& url);

}  // namespace quorvant
