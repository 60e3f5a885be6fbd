// The names of the statuses that a URL can have.
#pragma once

namespace quorvant {

/// The reason text of an HTTP status, or of 0, the status of a URL that has not been visited. Never null.
const char* KvsHttpStatusText(int code);

}  // namespace quorvant
