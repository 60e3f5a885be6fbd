// The result that the engine's comparison functions give.
#pragma once

namespace quorvant {

/// -1, 0 or 1 as `a` is less than, equal to or greater than `b`.
template <typename Key>
constexpr int KvsThreeWay(const Key& a, const Key& b) {
  if (a < b) return -1;
  return b < a ? 1 : 0;
}

}  // namespace quorvant
