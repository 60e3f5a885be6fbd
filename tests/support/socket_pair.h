// A connection whose other end the test holds.
#pragma once

#include <string_view>

#include "engine/core/base/descriptor.h"
#include "engine/core/records/handles.h"

namespace quorvant {

/// Gives `connection` one end of a new local socket pair, and returns the other. Throws on failure.
KvsFd ConnectToPair(KvsConnection& connection);

/// The same, with a peer that has already said as much of `bytes` as the socket holds and will say no more.
KvsFd ConnectToRecording(KvsConnection& connection, std::string_view bytes);

}  // namespace quorvant
