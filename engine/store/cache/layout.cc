/*
 * Builds the paths of the raw logs, splitter logs and tree, and lists and locks what the raw
 * directory holds. Each path starts from `vardir` by plain concatenation, which is why its final
 * slash matters. The locks are advisory `flock` locks tied to an open descriptor, so closing it
 * gives them up.
 */
#include "engine/store/cache/layout.h"

#include <sys/file.h>

#include <algorithm>
#include <cstdio>

#include "engine/core/base/files.h"
#include "engine/core/base/order.h"
#include "engine/core/base/text.h"

namespace quorvant {
namespace {

constexpr std::string_view kWordLogSuffix = ".wrd";
constexpr int kRangesPerBranch = 0x10;

}  // namespace

std::string KvsRawDirectory(const std::string& vardir) { return vardir + "raw"; }

std::string KvsRawWordLog(const std::string& vardir, const std::string& stem) {
  return (KvsRawDirectory(vardir) + '/' + stem).append(kWordLogSuffix);
}

std::string KvsRawDelLog(const std::string& vardir, const std::string& stem) {
  return KvsRawDirectory(vardir) + '/' + stem + ".del";
}

std::string KvsSplitterDirectory(const std::string& vardir) { return vardir + "splitter"; }

std::string KvsSplitterLog(const std::string& vardir, int range) {
  return KvsSplitterDirectory(vardir) + KvsFormat("/%03X.log", range);
}

std::string KvsSplitterDelLog(const std::string& vardir) { return KvsSplitterDirectory(vardir) + "/del.log"; }

std::string KvsRangeDirectory(const std::string& vardir, int range) {
  // Range 0xABC lies in `tree/AB/C/`.
  return vardir + KvsFormat("tree/%02X/%X/", range / kRangesPerBranch, range % kRangesPerBranch);
}

// The name is the first word id of the file in hexadecimal: range 0xABC and file 0x0D give
// `ABC0D000`.
std::string KvsCacheFileName(int range, int file) { return KvsFormat("%03X%02X000", range, file); }

std::string KvsCacheFilePath(const std::string& vardir, int range, int file) {
  return KvsRangeDirectory(vardir, range) + KvsCacheFileName(range, file);
}

int KvsCompareLogNames(std::string_view a, std::string_view b) {
  return KvsThreeWay(KvsToInt(a), KvsToInt(b));
}

std::optional<std::vector<std::string>> KvsListRawLogs(const std::string& vardir) {
  const auto names = KvsListDirectory(KvsRawDirectory(vardir));
  if (!names) return std::nullopt;
  std::vector<std::string> stems;
  for (const std::string& name : *names) {
    // A name that is only the suffix has no stem and is passed over.
    if (name.size() > kWordLogSuffix.size() && name.ends_with(kWordLogSuffix)) {
      stems.push_back(name.substr(0, name.size() - kWordLogSuffix.size()));
    }
  }
  std::sort(stems.begin(), stems.end(), [](const std::string& a, const std::string& b) {
    const int order = KvsCompareLogNames(a, b);
    // Numbers decide first, so 999 comes before 1000, which plain text order would reverse. Text
    // only settles equal numbers.
    return order != 0 ? order < 0 : a < b;
  });
  return stems;
}

KvsFd KvsLockDirectory(const std::string& path) {
  KvsFd directory = KvsOpenFile(path, O_RDONLY | O_DIRECTORY);
  // A signal can interrupt the wait, which then starts again; any other error gives up and closes
  // the directory.
  while (directory && flock(directory.get(), LOCK_EX) != 0) {
    if (errno != EINTR) return {};
  }
  return directory;
}

bool KvsIsWordLogInUse(const std::string& path) {
  const KvsFd log = KvsOpenFile(path, O_RDONLY);
  // A lock obtained here ends when `log` closes on return. A log that cannot be opened counts as
  // not in use.
  return log && flock(log.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

bool KvsReportFileError(const char* call, const std::string& path) {
  // Call this before anything else can change errno.
  std::fprintf(stderr, "%s('%s') error: %s\n", call, path.c_str(), KvsSystemError().c_str());
  return false;
}

}  // namespace quorvant
