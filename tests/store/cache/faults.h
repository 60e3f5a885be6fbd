// Makes the system refuse work, and listens to what the engine then says.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <string>

namespace quorvant {

/// While it lives no file grows past `bytes`: as on a full disk, a write comes out short and the next fails.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) : handler_(std::signal(SIGXFSZ, SIG_IGN)) {
    getrlimit(RLIMIT_FSIZE, &former_);
    const rlimit limit{bytes, former_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &former_);
    std::signal(SIGXFSZ, handler_);
  }

 private:
  void (*handler_)(int);
  rlimit former_{};
};

struct Outcome {
  int result;
  std::string output;
  std::string errors;
};

template <typename Call>
Outcome Observe(Call call) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int result = call();
  return {result, testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
}

}  // namespace quorvant
