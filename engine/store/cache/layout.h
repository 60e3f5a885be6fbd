// Where the files of the cache mode lie under the work directory. `vardir` always ends in a slash.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/base/descriptor.h"

namespace quorvant {

/// The word ids are cut into ranges by their top 12 bits. A range has one splitter log, and one directory of
/// the tree with a cache file for each value of the next 8 bits.
inline constexpr int kRangeCount = 0x1000;
inline constexpr int kFilesPerRange = 0x100;
inline constexpr int kRangeShift = 20;
inline constexpr int kFileShift = 12;

constexpr int KvsRangeOf(uint32_t word_id) { return static_cast<int>(word_id >> kRangeShift); }
constexpr int KvsFileOf(uint32_t word_id) { return static_cast<int>(word_id >> kFileShift) % kFilesPerRange; }

std::string KvsRawDirectory(const std::string& vardir);
std::string KvsRawWordLog(const std::string& vardir, const std::string& stem);
std::string KvsRawDelLog(const std::string& vardir, const std::string& stem);

std::string KvsSplitterDirectory(const std::string& vardir);
std::string KvsSplitterLog(const std::string& vardir, int range);
std::string KvsSplitterDelLog(const std::string& vardir);

/// With a slash at its end.
std::string KvsRangeDirectory(const std::string& vardir, int range);
std::string KvsCacheFileName(int range, int file);
std::string KvsCacheFilePath(const std::string& vardir, int range, int file);

/// -1, 0 or 1, by the decimal numbers with which two stems begin.
int KvsCompareLogNames(std::string_view a, std::string_view b);

/// The stems of the word logs in the raw directory, oldest first. None, with errno set, on failure.
std::optional<std::vector<std::string>> KvsListRawLogs(const std::string& vardir);

/// Waits for the advisory lock on a directory, which lasts as long as the result; closed on failure. A client
/// holds that of the raw directory from creating its logs until it has locked them.
KvsFd KvsLockDirectory(const std::string& path);

/// Whether a client still has this word log open. Ask with the raw directory locked.
bool KvsIsWordLogInUse(const std::string& path);

/// Tells on standard error that `call` failed on `path`, with errno as the cause. Returns false.
bool KvsReportFileError(const char* call, const std::string& path);

}  // namespace quorvant
