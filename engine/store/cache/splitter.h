// The second step of a merge: folds the splitter logs into the tree of word cache files.
#pragma once

#include <span>
#include <string>

#include "engine/core/records/codes.h"
#include "engine/store/cache/deletions.h"
#include "engine/store/cache/preparer.h"

namespace quorvant {

/// -1, 0 or 1: by word, then by section bits, then by document, all as signed numbers.
int KvsCompareCacheRecords(const KvsSplitRecord& a, const KvsSplitRecord& b);

/// Merges the splitter log of `range` into the range's cache files, and drops from all of them the earlier
/// words of every document in the combined deletion log. Doing it twice changes nothing. Different ranges may
/// be split at the same time, and searched meanwhile.
/// kFailed when one of the two logs cannot be opened, or, with a message on standard error, when a file
/// cannot be read or written. Every cache file is then either as it was or replaced whole.
KvsStatus KvsSplitLogToTree(const std::string& vardir, int range);

/// The same with the result of KvsReadDeletionList, which need be read only once for all ranges.
KvsStatus KvsSplitLogToTree(const std::string& vardir, int range, KvsDeletionList deletions);

/// The same with the words that the range's splitter log would hold, each piece of it in the order of
/// KvsSortSplitRecords, in place of the log; they may be sorted again here.
KvsStatus KvsSplitRecordsToTree(const std::string& vardir, int range, std::span<KvsSplitRecord> records,
                                KvsDeletionList deletions);

enum KvsPurgeResult : int { kPurged = 0, kPurgeNoFile = 1, kPurgeFailed = 2 };

/// Drops the records of the listed documents from one cache file, and removes the file when none is left.
/// A failure is reported on standard error and leaves the file as it was.
KvsPurgeResult KvsPurgeCacheFile(const std::string& path, KvsDeletionList deletions);

/// Prints every name that a cache file can have, and removes the file if there is one. Returns 0.
int KvsEraseCacheTree(const std::string& vardir);

}  // namespace quorvant
