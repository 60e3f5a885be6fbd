// Any bytes as the cache file of the word "cat": it is searched, then merged into or left untouched.
#include <cstdint>
#include <cstdlib>

#include "engine/store/cache/splitter.h"
#include "engine/store/search/cache_lookup.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/work_directory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quorvant;
  static const WorkDirectory var;
  static TestEngine engine("VarDir " + var.path());
  // The file name is the word's key 0x9E5E43A8, used below, with its low 12 bits cleared, and the
  // log name is the key's first three hex digits.
  const std::string name = "tree/9E/5/9E5E4000";
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  var.Put(name, input);
  for (const bool phrase : {false, true}) {
    engine.config.Phrase = phrase;
    KvsSearchCacheFiles(engine.worker, "cat");
  }

  var.Put("splitter/9E5.log", Integers({5, 1, 1, 0, 0, 0, 0x9E5E43A8, 2}));
  const KvsDelRecord deletions[] = {{5, 1}};
  // After a merge, search must find the word and purge must accept the file. If the splitter
  // refuses the input, its bytes must be unchanged. Phrase is still true here from the loop.
  if (KvsSplitLogToTree(var.path(), 0x9E5, deletions) == kDone) {
    if (KvsSearchCacheFiles(engine.worker, "cat").empty()) std::abort();
    if (KvsPurgeCacheFile(var.path() + name, deletions) != kPurged) std::abort();
  } else if (var.Get(name) != input) {
    std::abort();
  }
  return 0;
}
