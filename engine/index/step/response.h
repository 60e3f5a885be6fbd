// Reading an answer, whichever retriever wrote it. Nothing here reaches the database or the network.
#pragma once

#include <optional>
#include <string_view>

#include "engine/index/step/stages.h"

namespace quorvant {

/// Finds `header` and the document's `body` in the first `fetch_size` bytes of the document buffer, and puts
/// a NUL behind them. False when no empty line parts them.
bool KvsSplitAnswer(KvsStep& step);

/// Takes the step's values from the lines of `header`; of two lines that set the same value, the later wins.
/// Stops with false at a line that announces an encoded body.
bool KvsReadHeaderLines(KvsStep& step);

/// Makes the charset that a content type names the worker's, and cuts that parameter off `type`. Returns the
/// name; none when there is no such parameter.
std::optional<std::string_view> KvsTakeCharset(KvsWorker& worker, std::string_view& type);

}  // namespace quorvant
