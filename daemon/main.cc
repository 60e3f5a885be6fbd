// quorvant, the log collector: appends the records that indexers send to the raw logs (docs/collector.md).

#include <unistd.h>

#include <cstdlib>

#include "daemon/clients.h"
#include "daemon/options.h"
#include "daemon/pid_file.h"
#include "daemon/raw_logs.h"
#include "daemon/report.h"
#include "daemon/signals.h"
#include "engine/core/base/files.h"

namespace quorvant {
namespace {

// Were standard error closed, a raw log could get its number, and the daemon's lines with it.
void FillStandardDescriptors() {
  KvsFd null;
  while ((null = KvsOpenFile("/dev/null", O_RDWR)) && null.get() <= STDERR_FILENO) {
    static_cast<void>(null.Release());
  }
}

[[noreturn]] void Collect(const KvsDaemonOptions& options) {
  FillStandardDescriptors();
  // This comes first: whoever finds the pid file may send a signal at once.
  const KvsFd signals = KvsInstallSignalHandlers();
  KvsCreatePidFile(options.prefix + "quorvant.pid");
  KvsStartRawLogs(options.prefix + "raw/");
  KvsReport("quorvant started on port %d. Accepting %d connections.", options.port, kBacklog);
  KvsClients clients;
  clients.listener = KvsListenForClients(options.port);
  for (;;) {
    KvsServeClients(clients, signals.get());
    KvsHandlePendingSignals(signals.get(), clients);
  }
}

}  // namespace
}  // namespace quorvant

int main(int argc, char** argv) {
  if (const auto options = quorvant::KvsParseOptions(argc, argv)) quorvant::Collect(*options);
  quorvant::KvsPrintUsage();
  return EXIT_FAILURE;
}
