// The one reader and the one writer of the word cache files (docs/formats.md).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/core/base/descriptor.h"
#include "engine/store/cache/preparer.h"

namespace quorvant {

struct KvsCacheHeader {
  int32_t count = 0;  ///< Of the index entries that follow.
  int32_t version = 0;
};
static_assert(sizeof(KvsCacheHeader) == 8);

/// Where the records of one word with one set of section bits lie.
struct KvsCacheIndexEntry {
  uint32_t word_id = 0;
  uint32_t bits = 0;
  int32_t offset = 0;  ///< In bytes from the end of the index.
  int32_t length = 0;  ///< In bytes.
};
static_assert(sizeof(KvsCacheIndexEntry) == 16);

struct KvsCacheRecord {
  int32_t url_id = 0;
  int32_t count = 0;  ///< Occurrences, or the position when phrase search is on.
  int32_t site_id = 0;
  int32_t category = 0;
  int32_t tag = 0;
};
static_assert(sizeof(KvsCacheRecord) == 20);

/// The version that readers accept besides the 0 that is written.
constexpr int32_t KvsCacheFileVersion() { return 15; }

/// A cache file that is open for reading. It keeps showing what it held when it was opened.
class KvsCacheFile {
 public:
  enum State { kSound, kUnopened, kUnknownVersion, kUnreadable };

  /// Opens the file, reads its index and checks that against the file's size, and that each entry holds a
  /// word of the file that `path` names (a name that no cache file has holds none). kUnopened leaves its
  /// cause in errno and is not reported; every other failure, here and below, is reported on standard error.
  explicit KvsCacheFile(std::string path);

  State state() const { return state_; }
  int32_t version() const { return header_.version; }

  /// Empty unless the file is sound.
  const std::vector<KvsCacheIndexEntry>& index() const { return index_; }

  /// Replaces `records` with those of one entry of the index.
  bool ReadEntry(const KvsCacheIndexEntry& entry, std::vector<KvsCacheRecord>& records) const;

  /// Appends every record in the file's order, with its entry's word and bits and a stamp of 0.
  bool ReadAll(std::vector<KvsSplitRecord>& records) const;

 private:
  State ReadIndex();
  bool ReportReadError() const;

  std::string path_;
  KvsFd file_;
  KvsCacheHeader header_;
  std::vector<KvsCacheIndexEntry> index_;
  State state_;
};

/// Replaces the file, by way of `temporary`, with one of `records` in their order: each run of one word and
/// one set of bits becomes an entry. A failure is reported on standard error and leaves the old file. With no
/// `temporary`, the file is written in place: for a file that no search can see yet.
bool KvsWriteCacheFile(const std::string& path, const std::string& temporary,
                       std::span<const KvsSplitRecord> records);

}  // namespace quorvant
