#include "engine/store/cache/preparer.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/core/base/files.h"
#include "engine/core/base/log_records.h"
#include "engine/core/base/order.h"
#include "engine/store/cache/deletions.h"
#include "engine/store/cache/layout.h"

namespace quorvant {
namespace {

constexpr size_t kBufferRecords = kMaxLogWords;

auto SplitKey(const KvsSplitRecord& record) {
  return std::tuple(record.word_id, static_cast<uint32_t>(record.url_id), ~record.stamp);
}

auto TieKey(const KvsSplitRecord& record) {
  return std::tuple(record.count, record.bits, record.site_id, record.category, record.tag);
}

// Creates the log when it is missing, even for no bytes.
bool AppendToLog(const std::string& path, std::string_view bytes) {
  KvsFd log = KvsOpenFile(path, O_WRONLY | O_CREAT | O_APPEND);
  if (!log) return KvsReportFileError("open", path);
  return (KvsAppendWhole(log.get(), bytes) && log.Close()) || KvsReportFileError("write", path);
}

enum class Reading { kRecord, kEnd, kTorn, kFailure };

Reading StopReading(Reading outcome, int cause) {
  std::fprintf(stderr, "Read word log error: %s\n", KvsSystemError(cause).c_str());
  return outcome;
}

// A writer that was killed leaves a torn last record. It never held a whole document, so nothing is lost, as
// long as its deletion log shows nothing that the writer did after it (EndsWithItsDeletions).
Reading StopShort(ssize_t count) {
  return count < 0 ? StopReading(Reading::kFailure, errno) : StopReading(Reading::kTorn, ENODATA);
}

// What a word log holds and how it ended, which its deletion log has to agree with.
struct WordLogEnd {
  std::vector<KvsDelRecord> whole;  // The deletions that its whole records stand for, in their order.
  bool torn = false;
  std::optional<KvsDelRecord> torn_start;  // That of the torn last record, when as much of it is there.
};

bool Same(const KvsDelRecord& a, const KvsDelRecord& b) { return a.stamp == b.stamp && a.url_id == b.url_id; }

// The index after the deletions of `records`, each matched in their order to the earliest one left; none
// when one is missing.
std::optional<size_t> MatchInOrder(std::span<const KvsDelRecord> records,
                                   std::span<const KvsDelRecord> deletions) {
  auto next = deletions.begin();
  for (const KvsDelRecord& record : records) {
    next = std::find_if(next, deletions.end(),
                        [&](const KvsDelRecord& deletion) { return Same(deletion, record); });
    if (next == deletions.end()) return std::nullopt;
    ++next;
  }
  return static_cast<size_t>(next - deletions.begin());
}

// Every writer puts a document's deletion before its words, so the deletions of the whole records stand in
// the deletion log in their order, among pure deletions. Only the first may be missing: the collector rotates
// between a record's deletion and its words, which leaves that deletion at the end of the pair before. Any
// other that is missing shows a deletion log that was cut: its document would keep its old words.
bool HoldsTheirDeletions(const WordLogEnd& end, std::span<const KvsDelRecord> deletions) {
  return MatchInOrder(std::span(end.whole).subspan(std::min<size_t>(1, end.whole.size())), deletions)
      .has_value();
}

// The writer of a torn last record began nothing after it, and wrote its deletion after the last whole
// record's words: that deletion is the last of the pair, with only pure deletions between it and that of the
// last whole record. Of a record too short to show which deletion is its own, that one alone may follow.
// Anything else shows a word log that was cut: the documents past the cut would lose their words. A document
// deleted again, or stored twice within one second, has more than one deletion here, so each place that the
// last whole record's own can have is tried: past the deletions of the records between the first and it.
bool EndsWithItsDeletions(const WordLogEnd& end, std::span<const KvsDelRecord> deletions) {
  if (!end.torn) return true;
  const auto torn_one_follows = [&](size_t start) {
    const std::span<const KvsDelRecord> past = deletions.subspan(start);
    if (past.empty()) return false;
    return end.torn_start ? Same(past.back(), *end.torn_start) : past.size() == 1;
  };
  // The first record's deletion may lie in the pair before: of a torn one alone, and of a whole one, after
  // which everything here follows.
  const size_t whole = end.whole.size();
  if (whole == 0) return deletions.empty() || torn_one_follows(0);
  if (whole == 1 && torn_one_follows(0)) return true;
  const std::span<const KvsDelRecord> between =
      std::span(end.whole).first(whole - 1).subspan(whole > 1 ? 1 : 0);
  for (size_t at = MatchInOrder(between, deletions).value_or(deletions.size()); at < deletions.size(); ++at) {
    if (Same(deletions[at], end.whole.back()) && torn_one_follows(at + 1)) return true;
  }
  return false;
}

Reading ReadRecord(int log, KvsLogHeader& header, std::vector<KvsLogWord>& words) {
  ssize_t count = KvsReadFull(log, KvsStorageOf(&header));
  if (count == 0) return Reading::kEnd;
  if (count != sizeof header) return StopShort(count);
  if (header.count < 0 || header.count > kMaxLogWords) return StopReading(Reading::kFailure, EBADMSG);
  words.resize(static_cast<size_t>(header.count));
  const std::span<char> storage = KvsStorageOf(words.data(), words.size());
  count = KvsReadFull(log, storage);
  return count == std::ssize(storage) ? Reading::kRecord : StopShort(count);
}

// Sorts the records, and returns the run of each range that has any, in the order of the ranges.
std::vector<std::span<KvsSplitRecord>> SortIntoRanges(std::span<KvsSplitRecord> records) {
  KvsSortSplitRecords(records);
  std::vector<std::span<KvsSplitRecord>> runs;
  for (auto run = records.begin(); run != records.end();) {
    const int range = KvsRangeOf(run->word_id);
    const auto end = std::partition_point(run, records.end(), [range](const KvsSplitRecord& record) {
      return KvsRangeOf(record.word_id) == range;
    });
    runs.emplace_back(run, end);
    run = end;
  }
  return runs;
}

// The words of the logs read so far, kept from the splitter logs for as long as they can be split at once.
class HeldWords {
 public:
  explicit HeldWords(bool holding) : holding_(holding) {}

  bool holding() const { return holding_; }
  std::vector<KvsSplitRecord>& words() { return words_; }

  /// Keeps the words of one log. False, keeping nothing, when they are too many or nothing is held any more.
  bool Take(std::span<const KvsSplitRecord> words) {
    if (!holding_ || kSplitChunkRecords - words_.size() < words.size()) return false;
    words_.insert(words_.end(), words.begin(), words.end());
    ends_.push_back(words_.size());
    return true;
  }

  /// Writes what is held to the splitter logs, a log's words at a time as if they had never been held, and
  /// holds nothing from then on.
  bool Release(const std::string& vardir, const KvsSpreadFunc& spread) {
    if (!std::exchange(holding_, false)) return true;
    bool written = true;
    size_t start = 0;
    for (const size_t end : ends_) {
      written &= KvsFlushSplitRecords(vardir, std::span(words_).subspan(start, end - start), spread) == 0;
      start = end;
    }
    words_ = {};
    return written;
  }

 private:
  bool holding_;
  std::vector<KvsSplitRecord> words_;
  std::vector<size_t> ends_;  // Where the words of each log end.
};

bool PrepareWordLog(const std::string& vardir, const std::string& stem, const KvsSpreadFunc& spread,
                    HeldWords& held, WordLogEnd& end) {
  std::printf("Preparing word log %s\n", stem.c_str());
  // Left uninitialised, so that a small log costs only the pages that it fills.
  const std::unique_ptr<KvsSplitRecord[], void (*)(void*)> buffer(
      static_cast<KvsSplitRecord*>(std::malloc(kBufferRecords * sizeof(KvsSplitRecord))), std::free);
  if (!buffer) {
    std::fprintf(stderr, "Malloc error: %s\n", KvsSystemError().c_str());
    return false;
  }
  const std::string path = KvsRawWordLog(vardir, stem);
  const KvsFd log = KvsOpenFile(path, O_RDONLY);
  if (!log) return KvsReportFileError("open", path);

  bool written = true;
  size_t used = 0;
  const auto flush = [&] {
    written &= held.Release(vardir, spread);
    written &= KvsFlushSplitRecords(vardir, {buffer.get(), std::exchange(used, 0)}, spread) == 0;
  };
  KvsLogHeader header;
  std::vector<KvsLogWord> words;
  off_t whole_size = 0;
  Reading reading{};
  while ((reading = ReadRecord(log.get(), header, words)) == Reading::kRecord) {
    end.whole.push_back({header.stamp, header.url_id});
    whole_size += static_cast<off_t>(sizeof header + words.size() * sizeof(KvsLogWord));
    if (kBufferRecords - used < words.size()) flush();
    for (const KvsLogWord& word : words) {
      buffer[used++] = {.stamp = static_cast<uint32_t>(header.stamp),
                        .url_id = header.url_id,
                        .count = word.count,
                        .site_id = header.site_id,
                        .tag = header.tag,
                        .category = header.category,
                        .word_id = word.word_id,
                        .bits = word.bits};
    }
  }
  if (!held.Take({buffer.get(), used})) flush();
  end.torn = reading == Reading::kTorn;
  KvsDelRecord torn_start;
  if (end.torn && KvsReadFullAt(log.get(), KvsStorageOf(&torn_start), whole_size) == sizeof torn_start) {
    end.torn_start = torn_start;
  }
  return written && reading != Reading::kFailure;
}

bool CollectDelLog(const std::string& vardir, const std::string& stem, const WordLogEnd& end,
                   std::string& deletions) {
  std::printf("Preparing del log %s\n", stem.c_str());
  const std::string path = KvsRawDelLog(vardir, stem);
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) {
    // Both writers make the deletion log before they write a record, so one that is missing beside a whole
    // record was lost: the record's document would keep its old words beside the new ones.
    const bool missing = errno == ENOENT;
    KvsReportFileError("stat", path);
    return missing && end.whole.empty();
  }
  const KvsFd log = KvsOpenFile(path, O_RDONLY);
  if (!log) return KvsReportFileError("open", path);
  const auto bytes = KvsReadToEnd(log.get());
  if (!bytes) return KvsReportFileError("read", path);
  std::vector<KvsDelRecord> records(bytes->size() / sizeof(KvsDelRecord));
  if (!records.empty()) std::memcpy(records.data(), bytes->data(), records.size() * sizeof(KvsDelRecord));
  if (!HoldsTheirDeletions(end, records)) {
    errno = EBADMSG;
    return KvsReportFileError("read", path);
  }
  if (!EndsWithItsDeletions(end, records)) {
    errno = EBADMSG;
    return KvsReportFileError("read", KvsRawWordLog(vardir, stem));
  }
  deletions.append(KvsBytesOf(records.data(), records.size()));
  return true;
}

// Only a range with a log is split, and a deleted document may have words in any range.
bool LeaveLogForEveryRange(const std::string& vardir, const KvsSpreadFunc& spread) {
  std::atomic<bool> made = true;
  spread(kRangeCount, [&](size_t range) {
    if (!AppendToLog(KvsSplitterLog(vardir, static_cast<int>(range)), {})) made = false;
  });
  return made;
}

// With `every_range`, each range gets its run of the words, if only an empty one.
bool SplitHeldWords(const std::string& vardir, std::vector<KvsSplitRecord>& words, bool every_range,
                    const KvsSpreadFunc& spread, const KvsSplitNowFunc& split_now) {
  const auto deletions = KvsReadDeletionList(vardir);
  if (!deletions) return false;
  std::vector<std::span<KvsSplitRecord>> runs = SortIntoRanges(words);
  if (every_range) {
    std::vector<std::span<KvsSplitRecord>> all(kRangeCount);
    for (const std::span<KvsSplitRecord> run : runs)
      all[static_cast<size_t>(KvsRangeOf(run.front().word_id))] = run;
    runs = std::move(all);
  }
  std::atomic<bool> split = true;
  spread(runs.size(), [&](size_t i) {
    const int range = every_range ? static_cast<int>(i) : KvsRangeOf(runs[i].front().word_id);
    if (!split_now(range, runs[i], *deletions)) split = false;
  });
  return split;
}

}  // namespace

int KvsCompareSplitRecords(const KvsSplitRecord& a, const KvsSplitRecord& b) {
  return KvsThreeWay(SplitKey(a), SplitKey(b));
}

void KvsSortSplitRecords(std::span<KvsSplitRecord> records) {
  const auto before = [](const KvsSplitRecord& a, const KvsSplitRecord& b) {
    const auto order = SplitKey(a) <=> SplitKey(b);
    return order != 0 ? order < 0 : TieKey(a) < TieKey(b);
  };
  if (!std::is_sorted(records.begin(), records.end(), before))
    std::sort(records.begin(), records.end(), before);
}

void KvsRunInTurn(size_t count, const std::function<void(size_t)>& task) {
  for (size_t i = 0; i < count; ++i) task(i);
}

int KvsFlushSplitRecords(const std::string& vardir, std::span<KvsSplitRecord> records,
                         const KvsSpreadFunc& spread) {
  const std::vector<std::span<KvsSplitRecord>> runs = SortIntoRanges(records);
  std::atomic<bool> written = true;
  spread(runs.size(), [&](size_t i) {
    const std::span<const KvsSplitRecord> run = runs[i];
    if (!AppendToLog(KvsSplitterLog(vardir, KvsRangeOf(run.front().word_id)),
                     KvsBytesOf(run.data(), run.size())))
      written = false;
  });
  return written ? 0 : 1;
}

int KvsPrepareRawLogs(const std::string& vardir, const KvsSpreadFunc& spread,
                      const KvsSplitNowFunc& split_now) {
  const std::string directory = KvsRawDirectory(vardir);
  std::printf("Open dir '%s'\n", directory.c_str());
  const auto stems = KvsListRawLogs(vardir);
  if (!stems) {
    KvsReportFileError("open", directory);
    return 1;
  }
  return KvsPrepareRawLogs(vardir, *stems, spread, split_now);
}

int KvsPrepareRawLogs(const std::string& vardir, std::span<const std::string> stems,
                      const KvsSpreadFunc& spread, const KvsSplitNowFunc& split_now) {
  bool whole = true;
  HeldWords held(static_cast<bool>(split_now));
  std::vector<WordLogEnd> ends(stems.size());
  for (size_t i = 0; i < stems.size(); ++i) whole &= PrepareWordLog(vardir, stems[i], spread, held, ends[i]);
  std::string deletions;
  for (size_t i = 0; i < stems.size(); ++i) whole &= CollectDelLog(vardir, stems[i], ends[i], deletions);
  whole &= AppendToLog(KvsSplitterDelLog(vardir), deletions);
  if (held.holding()) {
    whole = whole && SplitHeldWords(vardir, held.words(), !deletions.empty(), spread, split_now);
  } else if (!deletions.empty()) {
    whole &= LeaveLogForEveryRange(vardir, spread);
  }
  return whole ? 0 : 1;
}

}  // namespace quorvant
