/*
 * Runs an external program over a document and puts the program's text in the document's place.
 * The search by content type hands its match to KvsRunParser, which has Convert prepare the files
 * and the command line. Convert picks one of four modes from a table, by whether the command names
 * "$1" and "$2", and the mode starts the child and collects its output. The buffer is written only
 * after all this has succeeded, because the document is a view into it until then.
 */
#include "engine/index/parse/converter.h"

#include <algorithm>

#include "engine/core/base/child.h"
#include "engine/core/base/files.h"
#include "engine/core/base/text.h"
#include "engine/core/records/log.h"

namespace quorvant {
namespace {

using Mode = std::optional<std::string> (*)(KvsWorker&, const KvsParserRun&);

// By whether the command names an input file, then by whether it names an output file.
constexpr Mode kModes[2][2] = {{KvsRunParserPipes, parse4}, {parse2, parse3}};

// Bits that may be combined; what is not piped goes through a file that the command names.
enum Piped { kNoPipes = 0, kInputPiped = 1, kOutputPiped = 2 };

// The child's input and output limit are set just for the directions that are piped. The URL goes
// into the environment in every mode.
KvsChildResult Run(const KvsParserRun& run, int piped) {
  KvsCommand command = {KvsShellArguments(run.command), {"KVS_URL=" + std::string(run.url)}};
  if ((piped & kInputPiped) != 0) command.input = run.document;
  if ((piped & kOutputPiped) != 0) command.output_limit = run.limit;
  return KvsRunChild(command);
}

// The result converts to any optional, so a caller can log and return in one statement. The
// message is passed as an argument of "%s", so a percent sign in it is not taken for a format.
std::nullopt_t Fail(const KvsWorker& worker, const char* message) {
  KvsLogForWorker(worker, kLogError, "%s", message);
  return std::nullopt;
}

// Only a file that cannot be read is a failure; an empty one gives an empty text.
std::optional<std::string> ReadOutput(const KvsWorker& worker, const KvsParserRun& run, const char* failure) {
  std::optional<std::string> output = KvsReadFile(run.output_path, run.limit);
  if (!output) return Fail(worker, failure);
  return output;
}

// Runs the parser in the mode that its command asks for, with its files in a directory of their own.
std::optional<std::string> Convert(KvsWorker& worker, const KvsExternalParser& entry, KvsParserRun run) {
  // These two flags index kModes: "conv $1" gives [1][0], which is parse2, and "conv $1 $2" gives
  // [1][1], which is parse3.
  const bool input_file = entry.command.find("$1") != std::string::npos;
  const bool output_file = entry.command.find("$2") != std::string::npos;
  const KvsPrivateDirectory directory;
  const std::string input_path = directory.path() + "/document.in";
  run.output_path = directory.path() + "/document.out";
  if (directory.path().empty() || (input_file && !KvsWriteFile(input_path, {run.document}))) {
    KvsLogForWorker(worker, kLogError, "Can't write the parser's files: %s", KvsSystemError().c_str());
    return std::nullopt;
  }
  // These are views, so neither path may change before the command is expanded.
  const std::string_view paths[] = {input_path, run.output_path};
  bool cut = false;
  run.command = KvsExpandArgs(kMaxLineLength + 1, entry.command, paths, &cut);
  // A shortened command could name a wrong file or lack an argument, so it is not run at all.
  if (cut) return Fail(worker, "The external parser's command is too long");
  KvsLogForWorker(worker, kLogExtra, "Starting external parser: '%s'", run.command.c_str());
  return kModes[input_file][output_file](worker, run);
}

}  // namespace

std::optional<std::span<char>> KvsFindParser(KvsWorker& worker, std::string_view content_type, size_t& index,
                                             std::span<char> buffer, size_t length, std::string_view url) {
  const std::vector<KvsExternalParser>& parsers = worker.config->parsers;
  for (size_t i = 0; i < parsers.size(); ++i) {
    // A result of 0 means a match. The first match decides: when its run fails, later parsers are
    // not tried, and `index` already holds its place.
    if (KvsWildcardMatchNoCase(content_type, parsers[i].from_type) != 0) continue;
    index = i;
    return KvsRunParser(worker, parsers[i], buffer, length, url);
  }
  return std::nullopt;
}

std::optional<std::span<char>> KvsRunParser(KvsWorker& worker, const KvsExternalParser& entry,
                                            std::span<char> buffer, size_t length, std::string_view url) {
  // With an empty buffer the limit below, size() - 1, would wrap around to the largest size_t.
  // Otherwise it keeps one byte for the closing zero: a buffer of 1000 bytes takes at most 999 of
  // text.
  if (buffer.empty()) return std::nullopt;
  std::optional<std::string> text = Convert(worker, entry,
                                            {.command = {},
                                             .document = {buffer.data(), length},
                                             .url = url,
                                             .output_path = {},
                                             .limit = buffer.size() - 1});
  if (!text) return std::nullopt;
  // A zero byte would hide all that follows it from the parsers.
  std::replace(text->begin(), text->end(), '\0', ' ');
  *std::copy(text->begin(), text->end(), buffer.begin()) = '\0';
  // The closing zero lies just behind the returned span and is not counted in it.
  return buffer.first(text->size());
}

std::optional<std::string> KvsRunParserPipes(KvsWorker& worker, const KvsParserRun& run) {
  KvsChildResult result = Run(run, kInputPiped | kOutputPiped);
  if (result.failure == KvsChildFailure::kInputPipe) return Fail(worker, "Cannot make a pipe for a write");
  if (result.failure == KvsChildFailure::kOutputPipe) return Fail(worker, "Cannot make a pipe for a read");
  if (result.failure == KvsChildFailure::kStart) return Fail(worker, "Cannot spawn a child");
  return std::move(result.output);
}

// Convert has already written the input file that the command names, so nothing is piped in.
std::optional<std::string> parse2(KvsWorker& worker, const KvsParserRun& run) {
  KvsChildResult result = Run(run, kOutputPiped);
  if (result.failure != KvsChildFailure::kNone) return Fail(worker, "Error in popen() (parse2)");
  return std::move(result.output);
}

std::optional<std::string> parse3(KvsWorker& worker, const KvsParserRun& run) {
  Run(run, kNoPipes);  // A command that could not be started leaves no output file.
  return ReadOutput(worker, run, "Can't open output file (parse3)");
}

std::optional<std::string> parse4(KvsWorker& worker, const KvsParserRun& run) {
  // Checked before the file is read, so that the log tells a child that failed from an output file
  // that is missing.
  if (Run(run, kInputPiped).failure != KvsChildFailure::kNone)
    return Fail(worker, "Error in popen() (parse4)");
  return ReadOutput(worker, run, "Can't open output file (parse4)");
}

}  // namespace quorvant
