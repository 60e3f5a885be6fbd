// External parsers: the programs that turn a document of another type into text that the engine can parse.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/records/worker.h"

namespace quorvant {

/// Converts the document with the first parser whose type pattern matches, and stores that parser's place in
/// `index`. None when no parser matches (`index` is then untouched) or when the run fails.
std::optional<std::span<char>> KvsFindParser(KvsWorker& worker, std::string_view content_type, size_t& index,
                                             std::span<char> buffer, size_t length, std::string_view url);

/// Runs one parser on the document in the first `length` bytes of `buffer`; the rest of `buffer` is room.
/// Returns the converted text, which replaces the document, holds no zero byte and is followed by one.
/// A failure is logged, gives none and leaves `buffer` as it was. The parser's exit status is not examined.
std::optional<std::span<char>> KvsRunParser(KvsWorker& worker, const KvsExternalParser& entry,
                                            std::span<char> buffer, size_t length, std::string_view url);

/// One run of a parser, with its file names filled in.
struct KvsParserRun {
  std::string command;
  std::string_view document;
  std::string_view url;     ///< The parser finds it in KVS_URL.
  std::string output_path;  ///< Where a command that names "$2" leaves its output.
  size_t limit = 0;         ///< The most output that is taken.
};

/// The four ways in which a command takes the document and gives its output. Each returns that output, or
/// logs why there is none.
std::optional<std::string> KvsRunParserPipes(KvsWorker& worker, const KvsParserRun& run);  ///< Pipe to pipe.
std::optional<std::string> parse2(KvsWorker& worker, const KvsParserRun& run);             ///< File to pipe.
std::optional<std::string> parse3(KvsWorker& worker, const KvsParserRun& run);             ///< File to file.
std::optional<std::string> parse4(KvsWorker& worker, const KvsParserRun& run);             ///< Pipe to file.

}  // namespace quorvant
