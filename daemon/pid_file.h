// The pid file, which keeps a second daemon out of the working directory.
#pragma once

#include <string>

namespace quorvant {

/// Creates the file, writes the process id into it and registers KvsCleanupAtExit. Exits on failure, and
/// leaves a file that exists already as it is.
void KvsCreatePidFile(const std::string& path);

/// Closes the raw logs and removes the pid file.
void KvsCleanupAtExit();

}  // namespace quorvant
