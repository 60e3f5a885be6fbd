// merge VARDIR [THREADS]: folds the finished raw logs of a work directory into its word cache files.
//
// The raw logs are the only copy of their words, so they are removed last. A run that fails or is killed is
// simply made again.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"

namespace quorvant {
namespace {

using Stems = std::vector<std::string>;

bool Remove(const std::string& path) {
  return unlink(path.c_str()) == 0 || errno == ENOENT || KvsReportFileError("unlink", path);
}

// The pairs that this run reads and removes. One that an indexer opens later is left for the next run.
std::optional<Stems> NoteFinishedLogs(const std::string& vardir) {
  const KvsFd no_new_clients = KvsLockDirectory(KvsRawDirectory(vardir));
  std::optional<Stems> stems = no_new_clients ? KvsListRawLogs(vardir) : std::nullopt;
  if (!stems) {
    KvsReportFileError("open", KvsRawDirectory(vardir));
    return std::nullopt;
  }
  for (const std::string& stem : *stems) {
    const std::string path = KvsRawWordLog(vardir, stem);
    if (!KvsIsWordLogInUse(path)) continue;
    std::fprintf(stderr, "merge: an indexer is still writing '%s'\n", path.c_str());
    return std::nullopt;
  }
  return stems;
}

bool EmptyDirectory(const std::string& path) {
  const auto names = KvsListDirectory(path);
  if (!names) return KvsReportFileError("open", path);
  return std::all_of(names->begin(), names->end(), [&](const std::string& name) {
    return name == "." || name == ".." || Remove(path + '/' + name);
  });
}

/// Lends the engine `thread_count` threads, this one among them.
KvsSpreadFunc Spread(int thread_count) {
  return [thread_count](size_t count, const std::function<void(size_t)>& task) {
    std::atomic<size_t> next = 0;
    const auto work = [&] {
      for (size_t i = next++; i < count; i = next++) task(i);
    };
    std::vector<std::jthread> threads;
    for (size_t started = 1; started < static_cast<size_t>(thread_count) && started < count; ++started) {
      threads.emplace_back(work);
    }
    work();
  };
}

bool SplitRanges(const std::string& vardir, const KvsSpreadFunc& spread) {
  const auto deletions = KvsReadDeletionList(vardir);
  if (!deletions) return false;
  std::atomic<bool> done = true;
  spread(kRangeCount, [&](size_t range) {
    const std::string log = KvsSplitterLog(vardir, static_cast<int>(range));
    if (access(log.c_str(), F_OK) != 0 && errno == ENOENT) return;
    // Gone before the sync, a log costs the disk nothing.
    if (KvsSplitLogToTree(vardir, static_cast<int>(range), *deletions) != kDone || !Remove(log)) done = false;
  });
  return done;
}

// Oldest first: a pair that is merged again without the later ones would bring back what they deleted.
bool RemoveRawLogs(const std::string& vardir, const Stems& stems) {
  return std::all_of(stems.begin(), stems.end(), [&](const std::string& stem) {
    return Remove(KvsRawWordLog(vardir, stem)) && Remove(KvsRawDelLog(vardir, stem));
  });
}

bool Merge(const std::string& vardir, int thread_count) {
  const std::string splitter = KvsSplitterDirectory(vardir);
  if (mkdir(splitter.c_str(), kDirectoryMode) != 0 && errno != EEXIST)
    return KvsReportFileError("mkdir", splitter);
  const KvsFd no_other_merge = KvsLockDirectory(splitter);
  if (!no_other_merge) return KvsReportFileError("open", splitter);
  const std::optional<Stems> stems = NoteFinishedLogs(vardir);
  if (!stems || !EmptyDirectory(splitter)) return false;
  if (stems->empty()) return true;
  const KvsSpreadFunc spread = Spread(thread_count);
  // Few words go from the preparer straight to the splitter: no splitter log is written only to be read back.
  std::atomic<bool> split_now = false;
  const auto split = [&](int range, std::span<KvsSplitRecord> records, KvsDeletionList deletions) {
    split_now = true;
    return KvsSplitRecordsToTree(vardir, range, records, deletions) == kDone;
  };
  if (KvsPrepareRawLogs(vardir, *stems, spread, split) != 0 || (!split_now && !SplitRanges(vardir, spread))) {
    return false;
  }

  const KvsFd tree = KvsOpenFile(vardir + "tree", O_RDONLY);
  const bool synced = tree ? syncfs(tree.get()) == 0 : errno == ENOENT;
  if (!synced) return KvsReportFileError("sync", vardir);
  return EmptyDirectory(splitter) && RemoveRawLogs(vardir, *stems);
}

}  // namespace
}  // namespace quorvant

int main(int argc, char** argv) {
  const int threads = argc == 3 ? quorvant::KvsToInt(argv[2]) : 1;
  if (argc < 2 || argc > 3 || *argv[1] == '\0' || threads < 1 || threads > quorvant::kRangeCount) {
    std::fputs("Usage: merge VARDIR [THREADS]\n", stderr);
    return 1;
  }
  std::string vardir = argv[1];
  if (!vardir.ends_with('/')) vardir += '/';
  if (quorvant::Merge(vardir, threads)) return 0;
  std::fputs("merge: not finished; remove the cause and run it again\n", stderr);
  return 1;
}
