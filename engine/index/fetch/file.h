// The retriever of file: URLs.
#pragma once

#include <string_view>

#include "engine/core/records/worker.h"

namespace quorvant {

/// Answers a request for a local path: with a file, a page of links for a directory, a redirect for a
/// directory without its slash, or an error status. Never with a negative code. The path's "%XX" escapes are
/// decoded, and a "+" is a plus sign, as the links of a directory page write it. A path that decodes to one
/// with a ".." segment or a NUL is forbidden, and so is all that is neither a file nor a directory.
int KvsFetchFile(KvsWorker& worker, std::string_view request);

/// The status that answers a failure of the system with this error number.
int KvsStatusOfError(int error);

/// Whether one of the segments of `path` is "..".
bool KvsHasDotDot(std::string_view path);

}  // namespace quorvant
