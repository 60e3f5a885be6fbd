// The settings that say where, and in which form, the index is stored.
#pragma once

#include <string_view>

#include "engine/core/records/config.h"
#include "engine/core/url/url.h"

namespace quorvant {

/// The mode whose keyword begins `word`, in any letter case; kModeSingle for none.
KvsDbMode KvsParseDbMode(std::string_view word);
void KvsSetDbMode(KvsConfig& config, std::string_view word);

/// The type whose keyword begins `scheme`, in any letter case; kDbUnknown for none.
KvsDbType KvsParseDbType(std::string_view scheme);

/// Fills the database fields from "type://user:password@host:port/name/". A refused text sets nothing.
KvsUrlResult KvsParseDbAddress(KvsConfig& config, std::string_view text);

}  // namespace quorvant
