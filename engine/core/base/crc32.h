// The CRC-32 that gives words, sites and documents their numbers.
#pragma once

#include <cstdint>
#include <string_view>

namespace quorvant {

/// The standard reflected CRC-32 (that of zlib and PNG); 0 for no bytes. It is stored and printed
/// as a signed number.
uint32_t KvsComputeCrc32(std::string_view bytes);

}  // namespace quorvant
