// Raw blocks of memory, for driving programs. The engine's own records use containers.
#pragma once

#include <cstddef>

namespace quorvant {

/// A block of `size` zero bytes, to be released with std::free. Never null: the process aborts
/// when memory runs out.
void* KvsAllocZeroed(size_t size);

/// `block` resized, perhaps moved; added bytes are not cleared. A null `block` is KvsAllocZeroed.
void* KvsResizeBlock(void* block, size_t size);

}  // namespace quorvant
