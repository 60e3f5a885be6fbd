#include "daemon/raw_logs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <optional>

#include "daemon/report.h"
#include "engine/core/base/files.h"
#include "engine/core/base/text.h"

namespace quorvant {
namespace {

constexpr int kRotationMebibytes = 30;
constexpr int64_t kRotationSize = int64_t{kRotationMebibytes} << 20;

struct RawLog {
  const char* name;
  const char* rotated_suffix;
  KvsFd file{};
  int64_t size = 0;
};

std::string raw_directory;
RawLog del_log{"del.log", ".del"};
RawLog wrd_log{"wrd.log", ".wrd"};

// Where the deletion of the record that is being stored lies, until its words are stored too.
struct Deletion {
  std::string path;
  int64_t offset = 0;
};
std::optional<Deletion> unfinished;

std::string LivePath(const RawLog& log) { return raw_directory + log.name; }

std::string RotatedPath(const RawLog& log, int64_t number) {
  return raw_directory + std::to_string(number) + log.rotated_suffix;
}

void CloseFiles() {
  del_log.file = KvsFd();
  wrd_log.file = KvsFd();
}

bool Exists(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0;
}

void Rename(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
  // Not every file system knows the flag. The callers have seen that the name is free.
  if (errno == EINVAL && std::rename(from.c_str(), to.c_str()) == 0) return;
  KvsReportFatal("Can't rename %s: %s", from.c_str(), KvsSystemError().c_str());
}

void Open(RawLog& log) {
  const std::string path = LivePath(log);
  log.file = KvsOpenFile(path, O_RDWR | O_APPEND | O_CREAT);
  const std::optional<off_t> size = log.file ? KvsFileSize(log.file.get()) : std::nullopt;
  if (!size) KvsReportFatal("Can't open '%s' for writing: %s", path.c_str(), KvsSystemError().c_str());
  log.size = size.value_or(0);
}

// Appends `head` and then the pieces of `rest`, or exits with the log cut back to where it ended.
void Append(RawLog& log, std::string_view head, std::span<const std::string_view> rest = {}) {
  int64_t size = log.size;
  const auto write = [&](std::string_view piece) {
    if (!KvsWriteAll(log.file.get(), piece)) {
      const int cause = errno;
      // Should this fail too, the next start finds the torn record.
      [[maybe_unused]] const int result = ftruncate(log.file.get(), log.size);
      KvsReportFatal("Can't write to %s: %s", log.name, KvsSystemError(cause).c_str());
    }
    size += std::ssize(piece);
  };
  write(head);
  for (const std::string_view piece : rest) write(piece);
  log.size = size;
}

// A daemon that died between the two renames of a rotation has left the deletions of its word log under a
// number that has no word log, where the preparer would never look.
void UndoHalfRotation() {
  if (Exists(LivePath(del_log)) || !Exists(LivePath(wrd_log))) return;
  int newest = 0;
  for (const std::string& name : KvsListDirectory(raw_directory).value_or(std::vector<std::string>())) {
    const int number = KvsToInt(name);
    if (raw_directory + name == RotatedPath(del_log, number) && !Exists(RotatedPath(wrd_log, number))) {
      newest = std::max(newest, number);
    }
  }
  if (newest > 0) Rename(RotatedPath(del_log, newest), LivePath(del_log));
}

bool EndOnWholeRecords() {
  int64_t offset = 0;
  while (offset < wrd_log.size) {
    KvsLogHeader header;
    const ssize_t got = KvsReadFullAt(wrd_log.file.get(), KvsStorageOf(&header), offset);
    // Only records with words are written here. After a power cut a file may end in zeros.
    if (got != sizeof header || header.count <= 0) return false;
    offset += static_cast<int64_t>(sizeof header + header.count * sizeof(KvsLogWord));
  }
  return offset == wrd_log.size && del_log.size % sizeof(KvsDelRecord) == 0;
}

}  // namespace

void KvsStartRawLogs(const std::string& directory) {
  raw_directory = directory;
  UndoHalfRotation();
  KvsOpenRawLogs();
  if (EndOnWholeRecords()) return;
  KvsReport("A log ends inside a record");
  KvsRotateRawLogs();
}

void KvsOpenRawLogs() {
  Open(del_log);
  Open(wrd_log);
  KvsReport("Open logs %" PRId64 " %" PRId64, del_log.size, wrd_log.size);
}

void KvsCloseRawLogs() {
  CloseFiles();
  if (!unfinished) return;
  // Else the next merge would remove the document's words, and the new ones would never come.
  [[maybe_unused]] const int result = truncate(unfinished->path.c_str(), unfinished->offset);
  unfinished.reset();
}

void KvsRotateRawLogs() {
  KvsReport("Renaming logs: del_size=%" PRId64 " wrd_size=%" PRId64, del_log.size, wrd_log.size);
  if (del_log.size == 0 && wrd_log.size == 0) {
    KvsReport("No renaming required");
    return;
  }
  CloseFiles();
  int64_t number = std::time(nullptr);
  while (Exists(RotatedPath(del_log, number)) || Exists(RotatedPath(wrd_log, number))) ++number;
  // The preparer looks for word logs, so the deletions have to be there first.
  Rename(LivePath(del_log), RotatedPath(del_log, number));
  if (unfinished) unfinished->path = RotatedPath(del_log, number);
  Rename(LivePath(wrd_log), RotatedPath(wrd_log, number));
  KvsOpenRawLogs();
}

void KvsAppendToRawLogs(const KvsLogHeader& header, std::span<const std::string_view> entries) {
  const KvsDelRecord deletion{header.stamp, header.url_id};
  const int64_t offset = del_log.size;
  Append(del_log, KvsBytesOf(&deletion));
  if (header.count > 0) unfinished = Deletion{LivePath(del_log), offset};
  if (wrd_log.size >= kRotationSize) {
    KvsReport("Word log size became more than %dMb. Forse renaming.", kRotationMebibytes);
    KvsRotateRawLogs();
  }
  if (header.count > 0) Append(wrd_log, KvsBytesOf(&header), entries);
  unfinished.reset();
}

}  // namespace quorvant
