// The URL list file: an entry a line, with "#" comments and a final backslash to continue a line.
#pragma once

#include "engine/core/records/codes.h"
#include "engine/core/records/worker.h"

namespace quorvant {

/// What is done with each entry. Any other value only reads the list.
enum KvsUrlListUse : int {
  kListExpire = 1,  ///< A LIKE pattern: the URLs that match become due.
  kListRemove = 2,  ///< A LIKE pattern: the URLs that match are removed, with their words.
  kListAdd = 3,     ///< A URL, which is queued as a link.
  kListCheck = 4,   ///< A URL, of which only the syntax is tested.
};

/// Goes through the configuration's `url_list_file`. kFailed, with the reason in KvsDbMessage, when the file
/// cannot be read and at the first entry that fails or is longer than kMaxLineLength; the entries before it
/// stay done. Patterns pass through the configuration's URL restriction, and leave it lifted.
KvsStatus KvsLoadUrlList(KvsWorker& worker, int type);

}  // namespace quorvant
