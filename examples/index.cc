// index CONFIG [WORKERS]: indexes every URL that is due, and every URL that it finds on the way.
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"

namespace quorvant {
namespace {

constexpr int kMaxWorkers = 256;

/// Keeps workers going until nothing is due and none of them is busy, or until one fails. A worker that
/// finds nothing due cannot just leave: the page that another is reading may bring a thousand links.
class Crew {
 public:
  explicit Crew(size_t size) : size_(size) {}

  void Work(KvsWorker& worker) {
    std::unique_lock lock(mutex_);
    while (!finished_) {
      const uint64_t steps_before = steps_;
      lock.unlock();
      const KvsStatus result = KvsProcessNextTarget(worker, 0);
      lock.lock();
      if (result == kNothingDue) {
        if (steps_ == steps_before) Rest(lock);
      } else if (result == kDone) {
        ++steps_;
      } else {
        if (!error_) error_ = KvsDbMessage(worker.db);
        finished_ = true;
      }
      if (result != kNothingDue || finished_) news_.notify_all();
    }
  }

  /// The first failure. Ask when all workers have returned.
  const std::optional<std::string>& error() const { return error_; }

 private:
  /// Waits for another worker to end a step. The last one to come here ends the run.
  void Rest(std::unique_lock<std::mutex>& lock) {
    if (++resting_ == size_) finished_ = true;
    news_.wait(lock, [this, steps = steps_] { return finished_ || steps_ != steps; });
    --resting_;
  }

  const size_t size_;
  std::mutex mutex_;
  std::condition_variable news_;
  uint64_t steps_ = 0;
  size_t resting_ = 0;
  bool finished_ = false;
  std::optional<std::string> error_;
};

int Fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return EXIT_FAILURE;
}

int Index(const char* path, int worker_count) {
  KvsInitEngine();
  std::map<KvsResource, std::mutex> mutexes;
  for (const KvsResource resource : {kResourceRobots, kResourceTargets, kResourceHosts, kResourceWordLog}) {
    mutexes.try_emplace(resource);
  }
  const KvsConfigPtr config(KvsCreateConfig());
  KvsEnableLog(*config, true);
  if (KvsReadConfigFile(*config, path, 0, kFlagQueueStartUrls) != 0) return Fail(config->error_text);
  KvsSetLockCallback(*config, [&mutexes](KvsLockCommand command, KvsResource resource) {
    command == kLock ? mutexes.at(resource).lock() : mutexes.at(resource).unlock();
  });

  std::vector<KvsWorkerPtr> workers(worker_count);
  for (int i = 0; i < worker_count; ++i) workers[i].reset(KvsCreateWorker(*config, i + 1));
  KvsWorker& first = *workers.front();
  if (KvsProcessNextTarget(first, kFlagInit | kFlagQueueStartUrls) != kDone)
    return Fail(KvsDbMessage(first.db));

  Crew crew(workers.size());
  std::vector<std::thread> threads;
  threads.reserve(workers.size());
  for (const KvsWorkerPtr& worker : workers) threads.emplace_back([&crew, &worker] { crew.Work(*worker); });
  for (std::thread& thread : threads) thread.join();
  const std::optional<std::string>& error = crew.error();
  return error ? Fail(*error) : EXIT_SUCCESS;
}

}  // namespace
}  // namespace quorvant

int main(int argc, char** argv) {
  char* end = nullptr;
  const long workers = argc == 3 ? std::strtol(argv[2], &end, 10) : 1;
  if (argc < 2 || argc > 3 || (end != nullptr && *end != '\0') || workers < 1 ||
      workers > quorvant::kMaxWorkers) {
    return quorvant::Fail("Usage: index CONFIG [WORKERS]");
  }
  return quorvant::Index(argv[1], static_cast<int>(workers));
}
