/*
 * Folds word records into the cache files of one range, reading, joining and writing each file as
 * a whole. A run lists the range's files, merges the records chunk by chunk and file by file,
 * purges the files that got no new words, and at last publishes the directory if it is new. The
 * state kept for each file links these steps: it tells whether there is anything to read back and
 * whether the old words of deleted documents are gone. A failure ends the run before a new
 * directory is published.
 */
#include "engine/store/cache/splitter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <tuple>
#include <vector>

#include "engine/core/base/files.h"
#include "engine/core/base/order.h"
#include "engine/core/base/text.h"
#include "engine/store/cache/cache_file.h"
#include "engine/store/cache/layout.h"

namespace quorvant {
namespace {

// The casts make the order signed: word id 0xFFFFFFFF counts as -1 and comes before 0, while
// KvsSortSplitRecords puts it last. Records in that order may therefore need sorting again here.
auto CacheKey(const KvsSplitRecord& record) {
  return std::tuple(static_cast<int32_t>(record.word_id), static_cast<int32_t>(record.bits), record.url_id);
}

// All that a cache file keeps of a record. Sorting by it makes a file depend on nothing but its records.
auto StoredKey(const KvsSplitRecord& record) {
  return std::tuple_cat(CacheKey(record),
                        std::tuple(record.count, record.site_id, record.category, record.tag));
}

// Sorts the first `old_count` records and the others into one list without repeats.
void Join(std::vector<KvsSplitRecord>& records, size_t old_count) {
  const auto before = [](const KvsSplitRecord& a, const KvsSplitRecord& b) {
    return StoredKey(a) < StoredKey(b);
  };
  // The stamp is not compared, so a record merged again with another stamp is still a repeat.
  const auto same = [](const KvsSplitRecord& a, const KvsSplitRecord& b) {
    return StoredKey(a) == StoredKey(b);
  };
  // Input that is already in order costs one pass instead of a sort. Both halves must be sorted
  // before the merge, and the whole before std::unique, which removes only neighbours.
  const auto sort = [&](auto first, auto last) {
    if (!std::is_sorted(first, last, before)) std::sort(first, last, before);
  };
  const auto middle = records.begin() + static_cast<ptrdiff_t>(old_count);
  sort(records.begin(), middle);
  sort(middle, records.end());
  std::inplace_merge(records.begin(), middle, records.end(), before);
  records.erase(std::unique(records.begin(), records.end(), same), records.end());
}

// Drops a listed document's records whatever their own stamp, so it must be given only words from
// before this merge. A stamp of 0 means that the document is not listed. Returns the number
// dropped.
size_t DropDeleted(std::vector<KvsSplitRecord>& records, KvsDeletionList deletions) {
  return std::erase_if(records, [deletions](const KvsSplitRecord& record) {
    return KvsFindDeletionStamp(deletions, static_cast<uint32_t>(record.url_id)) != 0;
  });
}

// The parents are nearly always there already.
bool MakeDirectory(const std::string& path) {
  return mkdir(path.c_str(), kDirectoryMode) == 0 || KvsMakeDirectories(path, kDirectoryMode) == 0;
}

// Where a range that has no directory yet is written. A search sees none of it before it takes the range's
// name, whole, so its files need no temporary names of their own.
std::string StageOf(const std::string& directory) {
  return directory.substr(0, directory.size() - 1) + ".new/";
}

// Empty: a merge that was killed may have left one.
bool MakeStage(const std::string& stage) {
  const std::string path = stage.substr(0, stage.size() - 1);
  if (mkdir(path.c_str(), kDirectoryMode) == 0) return true;
  // ENOENT means that a parent is missing. EEXIST means that a stage is there, which must be
  // emptied, or its old files would be published with the new ones.
  if (errno == ENOENT)
    return KvsMakeDirectories(path, kDirectoryMode) == 0 || KvsReportFileError("mkdir", path);
  if (errno != EEXIST) return KvsReportFileError("mkdir", path);
  const auto names = KvsListDirectory(stage);
  if (!names) return KvsReportFileError("open", stage);
  return std::all_of(names->begin(), names->end(), [&](const std::string& name) {
    return name == "." || name == ".." || unlink((stage + name).c_str()) == 0 ||
           KvsReportFileError("unlink", stage + name);
  });
}

// One run of the splitter over one range.
class RangeSplit {
 public:
  RangeSplit(const std::string& vardir, int range, KvsDeletionList deletions)
      : range_(range), directory_(KvsRangeDirectory(vardir, range)), deletions_(deletions) {}

  bool Run(const KvsFd& log, const std::string& log_path) {
    return ListFiles() && MergeLog(log, log_path) && PurgeUntouched() && Publish();
  }

  bool Run(std::span<KvsSplitRecord> records) {
    if (!ListFiles()) return false;
    for (size_t start = 0; start < records.size(); start += kSplitChunkRecords) {
      if (!MergeChunk(records.subspan(start, std::min(kSplitChunkRecords, records.size() - start))))
        return false;
    }
    return PurgeUntouched() && Publish();
  }

 private:
  // kAbsent must stay the zero value, as files_ starts out zeroed. kUntouched is a file that was
  // listed but not yet merged; kRewritten is one that this run has merged, its deletions done.
  enum FileState { kAbsent, kUntouched, kRewritten };

  // Most of a range's names have no file: one listing saves asking for each.
  bool ListFiles() {
    const auto names = KvsListDirectory(directory_);
    if (!names) {
      if (errno != ENOENT) return KvsReportFileError("open", directory_);
      stage_ = StageOf(directory_);
      return true;
    }
    have_directory_ = true;
    for (const std::string& name : *names) {
      uint32_t key = 0;
      // A name that is no hex number leaves the key at 0. Building the name again from the key and
      // comparing the two rejects whatever is not exactly a cache file's name.
      std::from_chars(name.data(), name.data() + name.size(), key, /*base=*/16);
      if (name == KvsCacheFileName(range_, KvsFileOf(key))) files_[KvsFileOf(key)] = kUntouched;
    }
    return true;
  }

  bool MergeLog(const KvsFd& log, const std::string& path) {
    const std::optional<off_t> size = KvsFileSize(log.get());
    if (!size) return KvsReportFileError("stat", path);
    std::vector<KvsSplitRecord> chunk;
    // The division leaves out a torn record at the end: of 100 bytes, three records are read and
    // the last 4 bytes are not.
    for (size_t left = static_cast<size_t>(*size) / sizeof(KvsSplitRecord); left > 0; left -= chunk.size()) {
      chunk.resize(std::min(left, kSplitChunkRecords));
      const std::span<char> storage = KvsStorageOf(chunk.data(), chunk.size());
      if (KvsReadFull(log.get(), storage) != std::ssize(storage)) return KvsReportFileError("read", path);
      // A word of another range means that the log is damaged. Stored here it would not be found,
      // since a search derives the directory from the word id. Files merged from earlier chunks
      // stay as they are.
      const auto foreign = [this](const KvsSplitRecord& record) {
        return KvsRangeOf(record.word_id) != range_;
      };
      if (std::any_of(chunk.begin(), chunk.end(), foreign)) {
        errno = EBADMSG;
        return KvsReportFileError("read", path);
      }
      if (!MergeChunk(chunk)) return false;
    }
    return true;
  }

  bool MergeChunk(std::span<KvsSplitRecord> chunk) {
    KvsSortSplitRecords(chunk);
    chunk = chunk.first(KvsFilterSplitRecords(chunk, deletions_));
    for (auto group = chunk.begin(); group != chunk.end();) {
      const int file = KvsFileOf(group->word_id);
      // The sort by word id has put the words of one file side by side, which this binary search
      // relies on.
      const auto end = std::partition_point(group, chunk.end(), [file](const KvsSplitRecord& record) {
        return KvsFileOf(record.word_id) == file;
      });
      if (!MergeFile(file, {group, end})) return false;
      group = end;
    }
    return true;
  }

  bool MergeFile(int file, std::span<const KvsSplitRecord> fresh) {
    if (!MakeRoom()) return false;
    const std::string name = KvsCacheFileName(range_, file);
    const std::string path = directory_ + name;
    // A new range has its files, those that earlier chunks wrote too, only in its stage until it is
    // published.
    const std::string current = stage_.empty() ? path : stage_ + name;
    records_.clear();
    if (files_[file] != kAbsent) {
      const KvsCacheFile old(current);
      if (old.state() == KvsCacheFile::kUnopened) return KvsReportFileError("open", current);
      if (!old.ReadAll(records_)) return false;
    }
    // A file that an earlier chunk wrote has lost its old words already, and holds new ones.
    if (files_[file] == kUntouched) DropDeleted(records_, deletions_);
    // Set here so that a later chunk reads the file back without dropping deleted documents again,
    // and the purge passes it by.
    files_[file] = kRewritten;

    const size_t kept = records_.size();
    records_.insert(records_.end(), fresh.begin(), fresh.end());
    // The total is taken before repeats go: 3 old and 2 new records print as 5 even when one is a
    // repeat and 4 are stored.
    std::printf("%s old:%4zu new:%4zu total:%4zu\n", path.c_str(), kept, fresh.size(), records_.size());
    Join(records_, kept);
    if (!stage_.empty()) return KvsWriteCacheFile(current, "", records_);
    return KvsWriteCacheFile(path, directory_ + KvsFormat("%02X.tmp", file), records_);
  }

  // The range's directory, or its stage, once it has a file.
  bool MakeRoom() {
    // Made only when the first file is due, so a range without words gets no directory. It must
    // succeed only once in a run: a second MakeStage would remove what earlier chunks wrote.
    if (!have_directory_) {
      have_directory_ = stage_.empty() ? MakeDirectory(directory_) || KvsReportFileError("mkdir", directory_)
                                       : MakeStage(stage_);
    }
    return have_directory_;
  }

  bool Publish() const {
    if (stage_.empty() || !have_directory_) return true;
    const std::string directory = directory_.substr(0, directory_.size() - 1);
    return std::rename(stage_.substr(0, stage_.size() - 1).c_str(), directory.c_str()) == 0 ||
           KvsReportFileError("rename", directory);
  }

  bool PurgeUntouched() const {
    bool purged = true;
    // Must follow the whole merge, since only then is it known which files got no new words. It
    // goes on after a failure, so one bad file does not keep deleted documents in the others. A
    // file that has vanished since the listing is no failure.
    for (int file = 0; file < kFilesPerRange; ++file) {
      if (files_[file] != kUntouched) continue;
      purged &= KvsPurgeCacheFile(directory_ + KvsCacheFileName(range_, file), deletions_) != kPurgeFailed;
    }
    return purged;
  }

  int range_;
  std::string directory_;
  KvsDeletionList deletions_;
  bool have_directory_ = false;
  std::string stage_;  // Of a range that had no directory.
  std::array<FileState, kFilesPerRange> files_{};
  std::vector<KvsSplitRecord> records_;  // Of the file at hand; a member only to be allocated once.
};

// Leaves the file alone when nothing was dropped and its version is 0; any other version is
// written anew even then. A file with no records left is removed, not stored empty.
bool Purge(const KvsCacheFile& file, const std::string& path, KvsDeletionList deletions) {
  std::vector<KvsSplitRecord> records;
  if (!file.ReadAll(records)) return false;
  const size_t dropped = DropDeleted(records, deletions);
  if (records.empty()) return unlink(path.c_str()) == 0 || KvsReportFileError("unlink", path);
  return (dropped == 0 && file.version() == 0) || KvsWriteCacheFile(path, path + ".tmp", records);
}

}  // namespace

int KvsCompareCacheRecords(const KvsSplitRecord& a, const KvsSplitRecord& b) {
  return KvsThreeWay(CacheKey(a), CacheKey(b));
}

KvsStatus KvsSplitLogToTree(const std::string& vardir, int range) {
  const auto deletions = KvsReadDeletionList(vardir);
  return deletions ? KvsSplitLogToTree(vardir, range, *deletions) : kFailed;
}

KvsStatus KvsSplitLogToTree(const std::string& vardir, int range, KvsDeletionList deletions) {
  const std::string path = KvsSplitterLog(vardir, range);
  const KvsFd log = KvsOpenFile(path, O_RDONLY);
  // The log is tested first, so without one nothing in the range changes.
  return log && RangeSplit(vardir, range, deletions).Run(log, path) ? kDone : kFailed;
}

KvsStatus KvsSplitRecordsToTree(const std::string& vardir, int range, std::span<KvsSplitRecord> records,
                                KvsDeletionList deletions) {
  return RangeSplit(vardir, range, deletions).Run(records) ? kDone : kFailed;
}

KvsPurgeResult KvsPurgeCacheFile(const std::string& path, KvsDeletionList deletions) {
  const KvsCacheFile file(path);
  if (file.state() == KvsCacheFile::kUnopened) {
    if (errno == ENOENT) return kPurgeNoFile;
    KvsReportFileError("open", path);
  }
  return Purge(file, path, deletions) ? kPurged : kPurgeFailed;
}

int KvsEraseCacheTree(const std::string& vardir) {
  for (int range = 0; range < kRangeCount; ++range) {
    const std::string directory = KvsRangeDirectory(vardir, range);
    for (int file = 0; file < kFilesPerRange; ++file) {
      const std::string path = directory + KvsCacheFileName(range, file);
      // Printed whether or not the file exists; a failed unlink is passed over. The directories
      // stay.
      std::puts(path.c_str());
      unlink(path.c_str());
    }
  }
  return 0;
}

}  // namespace quorvant
