// A web site of any size, made of pages that all differ.
#pragma once

#include "tests/support/temp_dir.h"

namespace quorvant {

/// Writes `pages` pages of `words` words each, the same ones every time. They form a tree below index.html,
/// and each also links back to its parent and to the root. Page N alone has the word "pageN"; the others are
/// "w1", "w2"..., the rarer the higher their number.
void GenerateSite(const TempDir& root, int pages, int words);

}  // namespace quorvant
