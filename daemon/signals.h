// The four signals. They are held back and read from a descriptor, so they take effect between two records.
#pragma once

#include "daemon/clients.h"

namespace quorvant {

/// From now on SIGPIPE, SIGHUP, SIGINT and SIGTERM make the result readable, and do nothing else. Exits on
/// failure.
KvsFd KvsInstallSignalHandlers();

/// Runs KvsHandleSignal for each signal that waits in `signals`.
void KvsHandlePendingSignals(int signals, KvsClients& clients);

/// SIGHUP rotates the logs and SIGPIPE is only reported; any other exits with status 0. The records that have
/// arrived are stored before a rotation or the exit.
void KvsHandleSignal(int signal, KvsClients& clients);

}  // namespace quorvant
