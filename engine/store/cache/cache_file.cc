/*
 * Reads and writes cache files made of a header, an index and a record area, with entry offsets
 * counted from the start of that area. Opening a file checks its whole index against the file's
 * size and name, and the later reads take their positions and sizes from the entries without
 * checking them again. Writing goes the other way: the records are grouped into runs, encoded into
 * a single string and handed over for one write.
 */
#include "engine/store/cache/cache_file.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string_view>
#include <utility>

#include "engine/core/base/files.h"
#include "engine/store/cache/layout.h"

namespace quorvant {
namespace {

constexpr int32_t kRecordSize = sizeof(KvsCacheRecord);
// Keeps the record area within int32_t, the type of offsets and lengths: 2147483647 / 20 allows
// 107374182 records.
constexpr size_t kMaxRecords = std::numeric_limits<int32_t>::max() / kRecordSize;

// With 3 entries the records start at 8 + 3 * 16 = 56. The product is taken in off_t because a
// count read from a damaged file could overflow int32_t.
off_t RecordAreaStart(const KvsCacheHeader& header) {
  return off_t{sizeof header} + off_t{header.count} * off_t{sizeof(KvsCacheIndexEntry)};
}

size_t RecordCount(const KvsCacheIndexEntry& entry) {
  return static_cast<size_t>(entry.length / kRecordSize);
}

template <typename Record>
bool ReadAt(const KvsFd& file, off_t offset, Record* records, size_t count) {
  const std::span<char> storage = KvsStorageOf(records, count);
  return KvsReadFullAt(file.get(), storage, offset) == std::ssize(storage);
}

// Whether the entries, one after the other, fill a record area of that size with whole records.
bool Tiles(const std::vector<KvsCacheIndexEntry>& index, off_t area_size) {
  // Entries with offsets 0 and 40 and lengths 40 and 20 fill an area of 60. A gap, an overlap, an
  // empty entry or a partial record makes the test fail.
  off_t end = 0;
  for (const KvsCacheIndexEntry& entry : index) {
    if (entry.offset != end || entry.length <= 0 || entry.length % kRecordSize != 0) return false;
    end += entry.length;
  }
  return end == area_size;
}

// Whether every entry holds a word of the file that `path` names. A file copied over another would else have
// its words passed over by the search, and lost at the next merge, as though it held none.
bool HoldsOwnWords(const std::vector<KvsCacheIndexEntry>& index, std::string_view path) {
  // Without entries there is no word from which to derive the expected name.
  if (index.empty()) return true;
  const uint32_t first = index.front().word_id;
  const std::string_view name = path.substr(path.rfind('/') + 1);
  if (name != KvsCacheFileName(KvsRangeOf(first), KvsFileOf(first))) return false;
  return std::all_of(index.begin(), index.end(), [first](const KvsCacheIndexEntry& entry) {
    return entry.word_id >> kFileShift == first >> kFileShift;
  });
}

// In one piece: most files are so small that the number of writes is all that they cost.
std::string Encode(std::span<const KvsSplitRecord> records) {
  std::vector<KvsCacheIndexEntry> index;
  int32_t area_size = 0;
  for (const KvsSplitRecord& record : records) {
    // Only neighbours are compared, so a word that returns after another one gets a second entry.
    // Words 7, 7, 9 with equal bits give entries at offsets 0 and 40, of lengths 40 and 20.
    if (index.empty() || index.back().word_id != record.word_id || index.back().bits != record.bits) {
      index.push_back({record.word_id, record.bits, area_size, 0});
    }
    index.back().length += kRecordSize;
    area_size += kRecordSize;
  }
  const KvsCacheHeader header{.count = static_cast<int32_t>(index.size())};
  std::string bytes;
  bytes.reserve(static_cast<size_t>(RecordAreaStart(header) + area_size));
  bytes.append(KvsBytesOf(&header)).append(KvsBytesOf(index.data(), index.size()));
  for (const KvsSplitRecord& record : records) {
    // The word and bits are left out because the index entry carries them; ReadAll puts them back
    // into each record.
    const KvsCacheRecord stored{record.url_id, record.count, record.site_id, record.category, record.tag};
    bytes.append(KvsBytesOf(&stored));
  }
  return bytes;
}

}  // namespace

// The members are initialised in the order of their declaration. state_ must stay the last, since
// ReadIndex reads path_ and file_ and fills header_ and index_, whose own initialisers would
// otherwise run after it.
KvsCacheFile::KvsCacheFile(std::string path)
    : path_(std::move(path)), file_(KvsOpenFile(path_, O_RDONLY)), state_(file_ ? ReadIndex() : kUnopened) {
  if (state_ == kUnknownVersion) std::fputs("Incorect cache file version\n", stderr);
  if (state_ == kUnreadable) ReportReadError();
}

KvsCacheFile::State KvsCacheFile::ReadIndex() {
  const std::optional<off_t> size = KvsFileSize(file_.get());
  if (!size || !ReadAt(file_, 0, &header_, 1)) return kUnreadable;
  if (header_.version != 0 && header_.version != KvsCacheFileVersion()) return kUnknownVersion;
  // Tested before the index is allocated, so that a damaged count cannot ask for more memory than
  // the file's size accounts for.
  if (header_.count < 0 || RecordAreaStart(header_) > *size) return kUnreadable;
  std::vector<KvsCacheIndexEntry> index(static_cast<size_t>(header_.count));
  if (!ReadAt(file_, sizeof header_, index.data(), index.size())) return kUnreadable;
  if (!Tiles(index, *size - RecordAreaStart(header_)) || !HoldsOwnWords(index, path_)) return kUnreadable;
  // Set only after every check has passed, which keeps the index empty in all other states.
  index_ = std::move(index);
  return kSound;
}

bool KvsCacheFile::ReportReadError() const {
  std::fprintf(stderr, "Error reading cache file %s\n", path_.c_str());
  return false;
}

bool KvsCacheFile::ReadEntry(const KvsCacheIndexEntry& entry, std::vector<KvsCacheRecord>& records) const {
  records.resize(RecordCount(entry));
  return ReadAt(file_, RecordAreaStart(header_) + entry.offset, records.data(), records.size()) ||
         ReportReadError();
}

bool KvsCacheFile::ReadAll(std::vector<KvsSplitRecord>& records) const {
  if (state_ != kSound) return false;
  size_t count = 0;
  for (const KvsCacheIndexEntry& entry : index_) count += RecordCount(entry);
  std::vector<KvsCacheRecord> area(count);
  if (!ReadAt(file_, RecordAreaStart(header_), area.data(), count)) return ReportReadError();
  records.reserve(records.size() + count);
  for (const KvsCacheIndexEntry& entry : index_) {
    // The division is exact because Tiles accepted only whole records: offset 40 is index 2 in the
    // area.
    const auto first = static_cast<size_t>(entry.offset / kRecordSize);
    for (const KvsCacheRecord& record : std::span(area).subspan(first, RecordCount(entry))) {
      records.push_back({.url_id = record.url_id,
                         .count = record.count,
                         .site_id = record.site_id,
                         .tag = record.tag,
                         .category = record.category,
                         .word_id = entry.word_id,
                         .bits = entry.bits});
    }
  }
  return true;
}

bool KvsWriteCacheFile(const std::string& path, const std::string& temporary,
                       std::span<const KvsSplitRecord> records) {
  // Refused before Encode, whose int32_t area_size would overflow.
  if (records.size() > kMaxRecords) {
    errno = EFBIG;
    return KvsReportFileError("write", path);
  }
  const std::string bytes = Encode(records);
  const bool written =
      temporary.empty() ? KvsWriteFile(path, {bytes}) : KvsReplaceFile(path, temporary, {bytes});
  return written || KvsReportFileError("write", path);
}

}  // namespace quorvant
