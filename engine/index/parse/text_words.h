// Turns pieces of a document's text into the worker's words and cross-words.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/core/records/server.h"
#include "engine/core/records/worker.h"

namespace quorvant {

/// Collects each word of `text`, which is in `LocalCharset` and ends at its first NUL, with the section bits
/// `weight`. A weight of 0 collects nothing. Returns 0.
int KvsAddTextWords(KvsWorker& worker, const KvsServer& server, std::string_view text, int32_t weight,
                    bool check_stop);

/// The same for the text of a link to `url`: each word also becomes a cross-word of `url`.
int KvsAddAnchorWords(KvsWorker& worker, const KvsServer& server, std::string_view url, std::string_view text,
                      int32_t weight, bool check_stop);

}  // namespace quorvant
