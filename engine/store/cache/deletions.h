// The deletion list of a merge: every document whose words changed, with the time of its last change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/base/log_records.h"
#include "engine/store/cache/preparer.h"

namespace quorvant {

/// Deletion records in the order of KvsCompareDelRecords, one for each document.
using KvsDeletionList = std::span<const KvsDelRecord>;

/// -1, 0 or 1: by document, then the newest first, both as unsigned numbers.
int KvsCompareDelRecords(const KvsDelRecord& a, const KvsDelRecord& b);

/// Moves the first record of each document in a sorted list to the front, and returns how many those are.
size_t KvsUniqueDelRecords(std::span<KvsDelRecord> list);

/// When the document last changed; 0 when it is not listed.
uint32_t KvsFindDeletionStamp(KvsDeletionList list, uint32_t url_id);

/// Of records in the order of KvsCompareSplitRecords, drops those older than their document's last change and
/// those that repeat the word, document and count of the one kept before. Moves the others to the front and
/// returns how many they are.
size_t KvsFilterSplitRecords(std::span<KvsSplitRecord> records, KvsDeletionList list);

/// The list that the combined deletion log gives. None when the log cannot be opened, or cannot be read,
/// which is reported on standard error.
std::optional<std::vector<KvsDelRecord>> KvsReadDeletionList(const std::string& vardir);

}  // namespace quorvant
