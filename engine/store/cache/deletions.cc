/*
 * Turns the combined deletion log into a sorted list with one record for each document, and uses
 * that list to drop outdated split records. Sorting puts a document's newest deletion first, so
 * removing duplicates keeps that one. The search relies on both steps and on ids compared as
 * unsigned numbers throughout.
 */
#include "engine/store/cache/deletions.h"

#include <algorithm>
#include <tuple>

#include "engine/core/base/files.h"
#include "engine/core/base/order.h"
#include "engine/store/cache/layout.h"

namespace quorvant {
namespace {

uint32_t DocumentOf(const KvsDelRecord& record) { return static_cast<uint32_t>(record.url_id); }

auto DelKey(const KvsDelRecord& record) {
  // Inverting the stamp puts the larger one first: of stamps 5 and 9 for one document, 9 leads.
  return std::tuple(DocumentOf(record), ~static_cast<uint32_t>(record.stamp));
}

bool Repeats(const KvsSplitRecord& a, const KvsSplitRecord& b) {
  return a.word_id == b.word_id && a.url_id == b.url_id && a.count == b.count;
}

}  // namespace

int KvsCompareDelRecords(const KvsDelRecord& a, const KvsDelRecord& b) {
  return KvsThreeWay(DelKey(a), DelKey(b));
}

size_t KvsUniqueDelRecords(std::span<KvsDelRecord> list) {
  const auto same = [](const KvsDelRecord& a, const KvsDelRecord& b) { return a.url_id == b.url_id; };
  return static_cast<size_t>(std::unique(list.begin(), list.end(), same) - list.begin());
}

uint32_t KvsFindDeletionStamp(KvsDeletionList list, uint32_t url_id) {
  // The search below reads a record even when nothing matches, so it needs at least one.
  if (list.empty()) return 0;
  // Runs for every record of the tree, so it halves without a branch that would be mispredicted.
  const KvsDelRecord* found = list.data();
  for (size_t size = list.size(); size > 1; size -= size / 2) {
    // With ids 2, 5 and 9 and 5 sought, the first step moves to 5 and the second stays, since 9 is
    // too large.
    found += DocumentOf(found[size / 2]) <= url_id ? size / 2 : 0;
  }
  return DocumentOf(*found) == url_id ? static_cast<uint32_t>(found->stamp) : 0;
}

size_t KvsFilterSplitRecords(std::span<KvsSplitRecord> records, KvsDeletionList list) {
  size_t kept = 0;
  for (const KvsSplitRecord& record : records) {
    if (kept > 0 && Repeats(records[kept - 1], record)) continue;
    // Words bear the stamp of their own deletion, so an equal stamp must stay. An unlisted
    // document gives 0, which drops nothing.
    if (record.stamp < KvsFindDeletionStamp(list, static_cast<uint32_t>(record.url_id))) continue;
    records[kept++] = record;
  }
  return kept;
}

std::optional<std::vector<KvsDelRecord>> KvsReadDeletionList(const std::string& vardir) {
  const std::string path = KvsSplitterDelLog(vardir);
  const KvsFd log = KvsOpenFile(path, O_RDONLY);
  if (!log) return std::nullopt;
  const std::optional<off_t> size = KvsFileSize(log.get());
  // The division leaves out a partial record at the end of the log.
  std::vector<KvsDelRecord> list(static_cast<size_t>(size.value_or(0)) / sizeof(KvsDelRecord));
  const std::span<char> storage = KvsStorageOf(list.data(), list.size());
  if (!size || KvsReadFull(log.get(), storage) != std::ssize(storage)) {
    KvsReportFileError("read", path);
    return std::nullopt;
  }
  std::sort(list.begin(), list.end(),
            [](const KvsDelRecord& a, const KvsDelRecord& b) { return KvsCompareDelRecords(a, b) < 0; });
  list.resize(KvsUniqueDelRecords(list));
  return list;
}

}  // namespace quorvant
