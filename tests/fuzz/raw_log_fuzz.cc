// Any bytes as a raw word log: whatever the preparer makes of them, the splitter must accept.
#include <cstdint>
#include <cstdlib>

#include "engine/store/cache/preparer.h"
#include "engine/store/cache/splitter.h"
#include "tests/support/work_directory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quorvant;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const WorkDirectory var;
  var.Put("raw/1.wrd", input);
  var.Put("raw/1.del", "");
  KvsPrepareRawLogs(var.path());
  // The deletions go in afterwards, or the preparer would make 4096 files for every input.
  var.Put("splitter/del.log", input);
  for (const auto& [name, bytes] : var.Files("splitter")) {
    if (name == "del.log") continue;
    if (bytes.size() % sizeof(KvsSplitRecord) != 0) std::abort();
    if (KvsSplitLogToTree(var.path(), std::stoi(name, nullptr, 16)) != kDone) std::abort();
  }
  return 0;
}
