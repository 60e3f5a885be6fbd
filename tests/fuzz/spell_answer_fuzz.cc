// Any bytes as a spell server's answer to either request. What is kept of them must be safe to use.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/core/ispell/affixes.h"
#include "engine/core/ispell/dictionary.h"
#include "engine/core/ispell/normal_forms.h"
#include "engine/core/ispell/spell_answer.h"
#include "tests/support/socket_pair.h"

namespace quorvant {
namespace {

// The second word joins the first affix, the first dictionary word and the last affix, so that the
// received data can match; front() and back() need lists that are not empty.
void Normalize(KvsWorker& worker) {
  const KvsConfig& config = *worker.config;
  KvsListNormalForms(worker, "remaking");
  if (config.spells.empty() || config.affixes.empty()) return;
  KvsListNormalForms(worker,
                     config.affixes.front().repl + config.spells[0].word + config.affixes.back().repl);
}

void Receive(std::string_view answer) {
  KvsConnection forms;
  const KvsFd forms_server = ConnectToRecording(forms, answer);
  if (KvsReceiveNormalForms(forms).size() > kMaxNormalForms) std::abort();

  static KvsConfig config;
  static KvsWorker worker(config, 0);
  KvsConnection data;
  const KvsFd data_server = ConnectToRecording(data, answer);
  // The configuration outlives one input, so what the previous one loaded is dropped first.
  KvsReleaseIspellData(config);
  KvsReceiveIspellData(data, config);
  // Lookups run before indexing as well as after it, so they must cope with data that has no index
  // yet.
  Normalize(worker);
  KvsIndexDictionary(config);
  KvsIndexAffixRules(config);
  Normalize(worker);
}

}  // namespace
}  // namespace quorvant

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quorvant::Receive({reinterpret_cast<const char*>(data), size});
  return 0;
}
