#include "engine/store/cache/client.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <span>

#include "engine/core/base/crc32.h"
#include "engine/core/base/dates.h"
#include "engine/core/base/files.h"
#include "engine/core/base/log_records.h"
#include "engine/core/base/text.h"
#include "engine/core/net/connection.h"
#include "engine/core/net/host_cache.h"
#include "engine/core/records/log.h"
#include "engine/store/cache/category_code.h"
#include "engine/store/cache/layout.h"

namespace quorvant {
namespace {

// Seconds that connecting to the collector may take, and so may the sending of each record: an indexer waits
// that long for it with kResourceWordLog held.
constexpr int kCollectorTimeout = 60;
constexpr int kLogFlags = O_WRONLY | O_CREAT | O_APPEND;
constexpr int64_t kMillisecondsPerSecond = 1000;
constexpr int64_t kMicrosecondsPerMillisecond = 1000;

// Ends `text` with the cause that errno holds.
KvsStatus Fail(KvsWorker& worker, const char* text) {
  const std::string cause = KvsSystemError();
  worker.db.error_text = text + cause;
  return kFailed;
}

KvsStatus OpenConnection(KvsConfig& config, std::string_view address, std::string& error_text) {
  const size_t colon = address.find(':');
  const std::string host(address.substr(0, colon));
  int port = colon == std::string_view::npos ? 0 : KvsToInt(address.substr(colon + 1));
  if (port == 0) port = kDefaultCollectorPort;
  config.logd_socket = KvsFd(KvsConnectTcp(host, port, kCollectorTimeout));
  if (config.logd_socket) return kDone;
  error_text = KvsFormat("Can't connect to quorvant at %s:%d", host.c_str(), port);
  return kFailed;
}

// A pair is never shared: another writer could be killed within a record, or a merge be about to remove it.
std::string FreeStem(const std::string& vardir) {
  const auto exists = [](const std::string& path) { return access(path.c_str(), F_OK) == 0; };
  for (std::time_t second = std::time(nullptr);; ++second) {
    std::string stem = std::to_string(second);
    if (!exists(KvsRawWordLog(vardir, stem)) && !exists(KvsRawDelLog(vardir, stem))) return stem;
  }
}

KvsStatus OpenLocalLogs(KvsConfig& config, std::string& error_text) {
  const KvsFd turn = KvsLockDirectory(KvsRawDirectory(config.VarDir));
  const std::string stem = FreeStem(config.VarDir);
  const std::string path = KvsRawWordLog(config.VarDir, stem);
  config.word_log_fd = KvsOpenFile(path, kLogFlags | O_EXCL);
  if (!config.word_log_fd || flock(config.word_log_fd.get(), LOCK_SH) != 0) {
    error_text = KvsFormat("Can't open word log file '%s': '%s'", path.c_str(), KvsSystemError().c_str());
    return kFailed;
  }
  config.del_log_fd = KvsOpenFile(KvsRawDelLog(config.VarDir, stem), kLogFlags);
  if (config.del_log_fd) return kDone;
  error_text = KvsFormat("Can't open del log file: '%s'", KvsSystemError().c_str());
  return kFailed;
}

// The system would accept one more record for a collector that has hung up, and lose it.
bool IsConnected(const KvsFd& socket) {
  char byte = 0;
  const ssize_t count = recv(socket.get(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  if (count == 0) errno = EPIPE;
  return count > 0 || errno == EAGAIN;
}

// Sends all of `bytes`, without a signal, within the time-out that KvsConnectTcp gave the socket: however
// slowly the collector takes them, it is gone for the indexer once that has passed.
bool SendInTime(int socket, std::string_view bytes) {
  timeval bound{};
  socklen_t size = sizeof bound;
  if (getsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &bound, &size) != 0) return false;
  const int64_t limit =
      int64_t{bound.tv_sec} * kMillisecondsPerSecond + bound.tv_usec / kMicrosecondsPerMillisecond;
  const int64_t until = KvsElapsedMilliseconds() + limit;
  while (!bytes.empty()) {
    const ssize_t sent = send(socket, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent > 0) {
      bytes.remove_prefix(static_cast<size_t>(sent));
      continue;
    }
    if (sent < 0 && errno != EAGAIN && errno != EINTR) return false;
    const int64_t left = until - KvsElapsedMilliseconds();
    if (limit > 0 && left <= 0) {
      errno = ETIMEDOUT;
      return false;
    }
    pollfd room{.fd = socket, .events = POLLOUT, .revents = 0};
    poll(&room, 1, limit > 0 ? static_cast<int>(std::min<int64_t>(left, INT_MAX)) : -1);
  }
  return true;
}

KvsStatus SendToCollector(KvsWorker& worker, std::string_view record) {
  KvsFd& socket = worker.config->logd_socket;
  if (IsConnected(socket) && SendInTime(socket.get(), record)) return kDone;
  // The collector would take the start of the next record for the rest of this one.
  socket = KvsFd();
  return Fail(worker, "Can't write to logd: ");
}

// Takes the last `size` bytes back from a log that has no other writer, leaving errno as it was.
void TakeBack(const KvsFd& log, off_t size) {
  const int cause = errno;
  if (const std::optional<off_t> end = KvsFileSize(log.get())) {
    // Should this fail too, there is nothing more to be done.
    [[maybe_unused]] const int result = ftruncate(log.get(), *end - size);
  }
  errno = cause;
}

// `record` is the bytes of `header` and of its entries.
KvsStatus Deliver(KvsWorker& worker, const KvsLogHeader& header, std::string_view record) {
  const KvsConfig& config = *worker.config;
  if (config.LogdAddr) return SendToCollector(worker, record);
  const KvsDelRecord deletion{header.stamp, header.url_id};
  if (!KvsAppendWhole(config.del_log_fd.get(), KvsBytesOf(&deletion))) {
    return Fail(worker, "Can't write to del log: ");
  }
  if (header.count > 0 && !KvsAppendWhole(config.word_log_fd.get(), record)) {
    // Alone, the deletion would have the next merge remove the document's words, and keep none.
    TakeBack(config.del_log_fd, sizeof deletion);
    return Fail(worker, "Can't write to word log: ");
  }
  return kDone;
}

KvsLogHeader HeaderFor(int32_t url_id) {
  return {.stamp = static_cast<int32_t>(std::time(nullptr)), .url_id = url_id};
}

}  // namespace

int KvsConnectTcp(const std::string& host, int port, int timeout) {
  if (port == 0) return kNetError;
  const std::optional<uint32_t> found = KvsLookUpHost(host);
  if (!found) return kNetUnknownHost;
  const sockaddr_in address = KvsSocketAddress(*found, static_cast<uint16_t>(port));
  KvsFd peer(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const int seconds = std::max(timeout, 0);
  if (!peer || KvsConnectTimeout(peer.get(), address, seconds) != 0) return kNetCannotConnect;
  // The collector never answers, so the sends are all that could wait on it.
  const timeval bound{.tv_sec = seconds, .tv_usec = 0};
  if (setsockopt(peer.get(), SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound) != 0) return kNetCannotConnect;
  return peer.Release();
}

KvsStatus KvsOpenWordLogs(KvsConfig& config, std::string& error_text) {
  KvsCloseWordLogs(config);
  return config.LogdAddr ? OpenConnection(config, *config.LogdAddr, error_text)
                         : OpenLocalLogs(config, error_text);
}

void KvsCloseWordLogs(KvsConfig& config) {
  config.del_log_fd.Close();
  config.word_log_fd.Close();
  config.logd_socket.Close();
}

KvsStatus KvsSendWordRecord(KvsWorker& worker, int32_t url_id, int32_t site_id, std::string_view category,
                            std::string_view tag) {
  KvsLogHeader header = HeaderFor(url_id);
  header.site_id = site_id;
  header.tag = static_cast<int32_t>(KvsPackCategoryCode(tag).value);
  header.category = static_cast<int32_t>(KvsPackCategoryCode(category).value);

  // A longer record would stop every merge that meets it.
  const std::span<const KvsWord> words =
      std::span(worker.words).first(std::min(worker.words.size(), size_t{kMaxLogWords}));
  if (words.size() < worker.words.size()) {
    KvsLogForWorker(worker, kLogWarning, "Only the first %zu of %zu words are stored", words.size(),
                    worker.words.size());
  }
  header.count = static_cast<int32_t>(words.size());

  const size_t size = sizeof header + words.size() * sizeof(KvsLogWord);
  const std::unique_ptr<char[]> record(new (std::nothrow) char[size]);
  if (!record) {
    errno = ENOMEM;
    return Fail(worker, "Can't allocate memory for word buf: ");
  }
  std::memcpy(record.get(), &header, sizeof header);
  char* next = record.get() + sizeof header;
  for (const KvsWord& word : words) {
    const KvsLogWord entry{KvsComputeCrc32(word.word), KvsIntagBits(word.intag), KvsIntagCount(word.intag)};
    std::memcpy(next, &entry, sizeof entry);
    next += sizeof entry;
  }
  return Deliver(worker, header, {record.get(), size});
}

KvsStatus KvsSendDeleteRecord(KvsWorker& worker, int32_t url_id) {
  const KvsLogHeader header = HeaderFor(url_id);
  return Deliver(worker, header, KvsBytesOf(&header));
}

}  // namespace quorvant
