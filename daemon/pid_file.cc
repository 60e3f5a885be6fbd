/*
 * Claims the working directory for one daemon: O_EXCL lets a single process create the pid file,
 * and the exit handler gives it up.
 */
#include "daemon/pid_file.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "daemon/raw_logs.h"
#include "daemon/report.h"
#include "engine/core/base/files.h"
#include "engine/core/base/text.h"

namespace quorvant {
namespace {

std::string pid_file_path;

[[noreturn]] void FailToCreate(const std::string& path) {
  const int cause = errno;
  KvsReport("Can't create '%s': %s", path.c_str(), KvsSystemError(cause).c_str());
  if (cause == EEXIST) {
    std::fputs("It seems that another quorvant is already running!\n", stderr);
    std::fprintf(stderr, "Remove '%s' if it is not true.\n", path.c_str());
  }
  std::exit(EXIT_FAILURE);
}

}  // namespace

void KvsCreatePidFile(const std::string& path) {
  KvsFd file = KvsOpenFile(path, O_RDWR | O_APPEND | O_CREAT | O_EXCL);
  if (!file) FailToCreate(path);
  pid_file_path = path;
  // Registered only after the creation, so a refused start leaves the other daemon's file, while a
  // failed write below removes this one.
  std::atexit(KvsCleanupAtExit);
  if (!KvsWriteAll(file.get(), KvsFormat("%d\n", getpid())) || !file.Close()) FailToCreate(path);
}

void KvsCleanupAtExit() {
  // Logs first: once the pid file is gone, a new daemon may open them.
  KvsCloseRawLogs();
  unlink(pid_file_path.c_str());
}

}  // namespace quorvant
