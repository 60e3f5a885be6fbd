#include "engine/store/search/result_cache.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>

#include "engine/core/base/crc32.h"
#include "engine/core/base/files.h"
#include "engine/core/base/text.h"
#include "engine/store/search/cache_lookup.h"
#include "engine/store/search/query.h"

namespace quorvant {
namespace {

constexpr size_t kMaxCachedHits = 1000;

struct FileHead {
  int32_t total = 0;
  std::array<char, kMaxWordinfoLength + 1> wordinfo{};
};
static_assert(sizeof(FileHead) == 1028);

// The writing of one file. All that allocates happens in the constructor: another thread may hold the
// allocator's lock, or a stream's, at the moment of a fork.
class FileWriter {
 public:
  FileWriter(const KvsWorker& worker, const std::string& path, std::span<KvsHit> hits)
      : path_(path),
        hits_(hits),
        opening_line_(KvsFormat("write to %s\n", path.c_str())),
        closing_line_(KvsFormat("found:%zu\n", hits.size())),
        temporary_(KvsTemporaryName(path) + '.') {
    head_.total = static_cast<int32_t>(hits.size());
    worker.wordinfo.copy(head_.wordinfo.data(), kMaxWordinfoLength);
    temporary_.reserve(temporary_.size() + kPidDigits);
  }

  void Run() {
    KvsOrderHitsByRank(hits_);
    Tell(opening_line_);
    // One thread may have several writers of one file at work.
    std::array<char, kPidDigits> pid{};
    temporary_.append(pid.data(), std::to_chars(pid.begin(), pid.end(), getpid()).ptr);
    const std::string_view best = KvsBytesOf(hits_.data(), std::min(hits_.size(), kMaxCachedHits));
    if (KvsReplaceFile(path_, temporary_, {KvsBytesOf(&head_), best})) {
      Tell(closing_line_);
    } else {
      Tell(strerrordesc_np(errno));
      Tell("\n");
    }
  }

 private:
  static constexpr size_t kPidDigits = std::numeric_limits<pid_t>::digits10 + 1;

  static void Tell(std::string_view text) { KvsWriteAll(STDERR_FILENO, text); }

  const std::string& path_;
  std::span<KvsHit> hits_;
  FileHead head_;
  std::string opening_line_;
  std::string closing_line_;
  std::string temporary_;
};

/// Takes " <word><label><number>" off the front of `rest`.
bool TakeHitsEntry(std::string_view& rest, std::string_view word, std::string_view label) {
  std::string start = " ";
  start.append(word).append(label);
  if (!rest.starts_with(start)) return false;
  const size_t end = std::min(rest.find_first_not_of("0123456789", start.size()), rest.size());
  if (end == start.size()) return false;
  rest.remove_prefix(end);
  return true;
}

bool TakeText(std::string_view& rest, std::string_view text) {
  if (!rest.starts_with(text)) return false;
  rest.remove_prefix(text.size());
  return true;
}

/// Whether `wordinfo` holds the parse's `notes` and then names the worker's query words as the lookup of the
/// storage mode does: the SQL lookup every word, after a comma but for the first entry; the cache-file lookup
/// each word whose file it could read, one behind the other.
bool NamesTheQueryWords(const KvsWorker& worker, std::string_view notes, std::string_view wordinfo) {
  std::string_view rest = wordinfo;
  if (!TakeText(rest, notes)) return false;
  const bool cache_mode = worker.config->DBMode == kModeCache;
  for (size_t word = 0; word < worker.query_words.size(); ++word) {
    const std::string_view text = worker.query_words[word];
    if (cache_mode) {
      if (!TakeHitsEntry(rest, text, kCacheHitsLabel) && KvsOpensCacheFile(worker, word)) return false;
      continue;
    }
    const bool first = notes.empty() && word == 0;
    if (!(first || TakeText(rest, ", ")) || !TakeHitsEntry(rest, text, kSqlHitsLabel)) return false;
  }
  return rest.empty();
}

}  // namespace

std::string KvsResultCacheParameters(const KvsWorker& worker) {
  const KvsConfig& config = *worker.config;
  std::string line =
      KvsFormat("%s %s %s %s %s %s %s %s %d %d", config.category_limit.c_str(), config.lang_limit.c_str(),
                config.tag_limit.c_str(), config.status_limit.c_str(), config.url_limit.c_str(),
                config.time_limit.c_str(), config.cache_category_limit.c_str(),
                config.cache_tag_limit.c_str(), config.site_limit, worker.search_mode);
  if (worker.word_match != kMatchWhole) line += KvsFormat(" match=%d", worker.word_match);
  if (worker.weights) line += " weights=" + *worker.weights;
  return line;
}

std::string KvsResultCachePath(const KvsWorker& worker, std::string_view query) {
  return KvsFormat("%scache/%08X.%08X", worker.config->VarDir.c_str(),
                   KvsComputeCrc32(KvsResultCacheParameters(worker)), KvsComputeCrc32(query));
}

std::optional<std::vector<KvsHit>> KvsReadResultCache(KvsWorker& worker, const std::string& path,
                                                      std::string_view query) {
  const uint64_t page_size = static_cast<uint32_t>(worker.page_size);
  const uint64_t page_start = static_cast<uint32_t>(worker.page_number) * page_size;
  if (page_start + page_size > kMaxCachedHits) return std::nullopt;
  const KvsFd file = KvsOpenFile(path, O_RDONLY);
  FileHead head;
  if (!file || KvsReadFull(file.get(), KvsStorageOf(&head)) != sizeof head || head.total <= 0)
    return std::nullopt;
  const std::string wordinfo(KvsUntilNul({head.wordinfo.data(), kMaxWordinfoLength}));
  const int32_t found = worker.found;
  std::string before = std::move(worker.wordinfo);
  KvsParseQuery(worker, query);
  const bool ours = NamesTheQueryWords(worker, worker.wordinfo, wordinfo);
  worker.found = found;
  worker.wordinfo = std::move(before);
  if (!ours) return std::nullopt;

  // A page past the end shows the last document.
  const auto total = static_cast<uint64_t>(head.total);
  const uint64_t first = std::min(page_start, total - 1);
  std::vector<KvsHit> hits(std::min(page_size, total - first));
  const std::span<char> storage = KvsStorageOf(hits.data(), hits.size());
  const auto offset = static_cast<off_t>(sizeof head + first * sizeof(KvsHit));
  if (KvsReadFullAt(file.get(), storage, offset) != std::ssize(storage)) return std::nullopt;

  worker.found = head.total;
  worker.wordinfo = wordinfo;
  std::fprintf(stderr, "found: %s wordinfo: %s\n", path.c_str(), worker.wordinfo.c_str());
  return hits;
}

int KvsWriteResultCache(const KvsWorker& worker, const std::string& path, std::span<KvsHit> hits) {
  FileWriter(worker, path, hits).Run();
  return 0;
}

void KvsWriteResultCacheInBackground(const KvsWorker& worker, const std::string& path,
                                     std::span<KvsHit> hits) {
  FileWriter writer(worker, path, hits);
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t child = fork();
  if (child == 0) {
    // The writer must not keep the caller's connections, or the lock of its word log, alive.
    close_range(STDERR_FILENO + 1, std::numeric_limits<unsigned>::max(), 0);
    // It is a grandchild whose parent leaves at once, so the system reaps it.
    if (fork() == 0) writer.Run();
    _exit(0);
  }
  while (child > 0 && waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace quorvant
