// Decodes the answers of a spell server (docs/spell-server.md), trusting none of their counts or ranges.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/core/records/config.h"
#include "engine/core/records/handles.h"

namespace quorvant {

/// An answer that announces more is malformed.
inline constexpr int32_t kMaxRemoteLanguages = 4096;
inline constexpr int32_t kMaxRemoteRules = 262'144;
inline constexpr int32_t kMaxRemoteWords = 8'388'608;
inline constexpr int32_t kMaxRemoteWordLength = 1023;

/// Fills `buffer` and returns its size; -1 when the connection fails, ends or falls silent first.
ssize_t KvsReceiveAll(KvsConnection& connection, std::span<char> buffer);

/// Replaces the configuration's ispell data with the answer to "HELO". False when that is malformed or
/// incomplete; the entries and index blocks that arrived whole before then stay.
bool KvsReceiveIspellData(KvsConnection& connection, KvsConfig& config);

/// The first kMaxNormalForms forms of the answer to "CLIL". Empty when it is malformed or incomplete.
std::vector<std::string> KvsReceiveNormalForms(KvsConnection& connection);

}  // namespace quorvant
