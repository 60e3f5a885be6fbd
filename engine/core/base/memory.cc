#include "engine/core/base/memory.h"

#include <algorithm>
#include <cstdlib>

namespace quorvant {
namespace {

// For no bytes the C library may answer null, which must not pass for a failure.
size_t AtLeastOne(size_t size) { return std::max<size_t>(size, 1); }

void* OrAbort(void* block) {
  if (block == nullptr) std::abort();
  return block;
}

}  // namespace

void* KvsAllocZeroed(size_t size) { return OrAbort(std::calloc(AtLeastOne(size), 1)); }

void* KvsResizeBlock(void* block, size_t size) {
  return block == nullptr ? KvsAllocZeroed(size) : OrAbort(std::realloc(block, AtLeastOne(size)));
}

}  // namespace quorvant
