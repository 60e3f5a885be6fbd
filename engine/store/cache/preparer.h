// The first step of a merge: sorts the raw logs into one splitter log for each range of word ids.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "engine/core/base/log_records.h"

namespace quorvant {

/// One word of one document, as it lies in a splitter log (docs/formats.md).
struct KvsSplitRecord {
  uint32_t stamp = 0;
  int32_t url_id = 0;
  int32_t count = 0;
  int32_t site_id = 0;
  int32_t tag = 0;
  int32_t category = 0;
  uint32_t word_id = 0;
  uint32_t bits = 0;
};
static_assert(sizeof(KvsSplitRecord) == 32);

/// -1, 0 or 1: by word, then by document, then the newest first, all as unsigned numbers.
int KvsCompareSplitRecords(const KvsSplitRecord& a, const KvsSplitRecord& b);

/// Sorts in that order. The other fields break ties, so the result does not depend on the order before.
void KvsSortSplitRecords(std::span<KvsSplitRecord> records);

/// Calls task(i) for each i below `count`, in any order and perhaps on several threads at once, and returns
/// when every call has returned. The engine starts no thread; a driving program that has some may lend them
/// this way. Tasks that it is given touch files of different ranges only.
using KvsSpreadFunc = std::function<void(size_t count, const std::function<void(size_t)>& task)>;

/// Calls the tasks one after the other, in this thread.
void KvsRunInTurn(size_t count, const std::function<void(size_t)>& task);

/// Sorts the records and appends them to their splitter logs. 0, or 1 when some could not be written, which
/// is reported on standard error; no log is left with a part of a record.
int KvsFlushSplitRecords(const std::string& vardir, std::span<KvsSplitRecord> records,
                         const KvsSpreadFunc& spread = KvsRunInTurn);

/// The most words that one piece of a splitter log holds for the splitter; also the most that a merge splits
/// without writing them to splitter logs first.
inline constexpr size_t kSplitChunkRecords = (size_t{32} << 20) / sizeof(KvsSplitRecord);

/// Takes the words of one range, sorted as KvsSortSplitRecords does, and the deletion list; true when they
/// are in the tree, false when that failed and was reported.
using KvsSplitNowFunc = std::function<bool(int range, std::span<KvsSplitRecord> records,
                                           std::span<const KvsDelRecord> deletions)>;

/// Appends the words of every finished raw log to the splitter logs and their deletions to the combined
/// deletion log. When there is any deletion, every range gets a log, if only an empty one. Removes nothing.
/// 0, or 1 when something could not be read or written: the raw logs are then still the only copy. A torn
/// last record, and a missing deletion log beside a word log that holds no whole record, are reported on
/// standard error, but are no failure; a torn last deletion is left out quietly. A pair that was cut is: one
/// whose deletion log is missing beside a whole record, names after the deletion of the last whole record
/// (the deletions matched in order) a document that the writer went on to store or delete after the torn one,
/// or lacks the deletion of a whole record other than the first (which a rotation of the collector leaves in
/// the pair before). Its deletions are then left out of the combined deletion log.
/// `spread` takes the writing of the splitter logs; the logs are the same whatever it does.
///
/// With `split_now`, words that number at most kSplitChunkRecords in all go to no splitter log. Once the
/// combined deletion log is written, `split_now` is called through `spread` for each range that has words,
/// or for every range when there is a deletion, with the words that the range's log would hold, all of which
/// the splitter would take as one piece. More words are written to the logs as without it.
int KvsPrepareRawLogs(const std::string& vardir, const KvsSpreadFunc& spread = KvsRunInTurn,
                      const KvsSplitNowFunc& split_now = {});

/// The same for the pairs of `stems` alone, oldest first, in place of those that the raw directory lists. A
/// merge notes the finished pairs with that directory locked (KvsLockDirectory), and reads only those: a pair
/// that an indexer opens after the note may be read half-written, its word log before a record and its
/// deletion log after it, and so take the record's document out of the tree.
int KvsPrepareRawLogs(const std::string& vardir, std::span<const std::string> stems,
                      const KvsSpreadFunc& spread = KvsRunInTurn, const KvsSplitNowFunc& split_now = {});

}  // namespace quorvant
