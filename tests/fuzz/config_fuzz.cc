#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/base/files.h"
#include "engine/core/base/text.h"
#include "engine/core/setup/loader.h"
#include "tests/support/temp_dir.h"

namespace quorvant {
namespace {

// Whether a line could, alone or continued, be a directive that opens a file or a connection.
bool ReachesOutside(std::string_view text) {
  while (const auto line = KvsNextLine(text)) {
    const std::string_view start = line->substr(0, line->find('\\'));
    for (const std::string_view name : {"Include", "Affix", "Spell", "StopwordFile", "IspellMode"}) {
      if (!start.empty() && KvsStartsWithNoCase(start, name.substr(0, start.size()))) return true;
    }
  }
  return false;
}

// The C library takes exponential time and space over nested repetitions, and recurses without end over some
// back-references. Expressions come from the administrator, so that is no finding.
bool StrainsRegexLibrary(std::string_view text) {
  constexpr int kMaxRepetitions = 6;
  const auto repeats = [](char c) { return c == '+' || c == '*' || c == '?'; };
  const auto refers_back = [](char a, char b) { return a == '\\' && KvsIsDigit(b); };
  return text.find('{') != text.npos || std::count_if(text.begin(), text.end(), repeats) > kMaxRepetitions ||
         std::adjacent_find(text.begin(), text.end(), refers_back) != text.end();
}

bool IsSound(const KvsConfig& config, int result) {
  if (result != config.error || (result == 0) != config.error_text.empty()) return false;
  return config.MaxDocSize > 0 && config.VarDir.ends_with('/') &&
         config.extra_headers.size() <= kMaxLineLength;
}

}  // namespace
}  // namespace quorvant

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quorvant;
  static const TempDir files;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (ReachesOutside(text) || StrainsRegexLibrary(text)) return 0;
  KvsConfig config;
  if (!IsSound(config, KvsReadConfigFile(config, files.Write("fuzz.conf", text), 0, kFlagQueueStartUrls)))
    std::abort();
  return 0;
}
