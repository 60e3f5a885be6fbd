// Any bytes as a spell server's answer to either request. What is kept of them must be safe to use.

#include <sys/socket.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/core/ispell/affixes.h"
#include "engine/core/ispell/dictionary.h"
#include "engine/core/ispell/normal_forms.h"
#include "engine/core/ispell/spell_answer.h"

namespace quorvant {
namespace {

/// What a socket holds without a reader.
constexpr size_t kMaxAnswer = 32768;

KvsConnection Delivering(std::string_view answer) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) std::abort();
  const KvsFd server(ends[0]);
  KvsWriteAll(server.get(), answer.substr(0, kMaxAnswer));
  KvsConnection connection;
  connection.socket = KvsFd(ends[1]);
  connection.connected = true;
  connection.timeout = 1;
  return connection;
}

void Normalize(KvsWorker& worker) {
  const KvsConfig& config = *worker.config;
  KvsListNormalForms(worker, "remaking");
  if (config.spells.empty() || config.affixes.empty()) return;
  KvsListNormalForms(worker, config.affixes.front().repl + config.spells[0].word + config.affixes.back().repl);
}

void Receive(std::string_view answer) {
  KvsConnection forms = Delivering(answer);
  if (KvsReceiveNormalForms(forms).size() > kMaxNormalForms) std::abort();

  static KvsConfig config;
  static KvsWorker worker(config, 0);
  KvsConnection data = Delivering(answer);
  KvsReleaseIspellData(config);
  KvsReceiveIspellData(data, config);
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
