// Indexes an MP3 file by its tag, without downloading the sound.
#pragma once

#include <optional>

#include "engine/index/step/request.h"
#include "engine/index/step/stages.h"

namespace quorvant {

/// Asks `peer` for the first bytes of the document and, if they are sound without a tag, for the last ones.
/// Returns as a retriever does; with `mp3_used` set, the answer is an HTML page made of the tag. None when
/// the whole document has to be asked for after all.
std::optional<int> KvsProbeMp3(KvsStep& step, const KvsPeer& peer);

}  // namespace quorvant
