/*
 * Opens a connection for each request, sends it and hands the answer to the decoder. SendRequest
 * does the part that both requests share and names the step that failed; its kSpellFetched means
 * only that the request went out. The configuration changes only while an answer is being decoded,
 * so earlier failures leave it as it was.
 */
#include "engine/core/ispell/spell_client.h"

#include <cstdint>
#include <optional>

#include "engine/core/ispell/normal_forms.h"
#include "engine/core/ispell/spell_answer.h"
#include "engine/core/net/connection.h"
#include "engine/core/net/host_cache.h"

namespace quorvant {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view kDataRequest = "HELO";
// The suffix makes the length count the NUL; built from a plain literal, the view would end after
// "CLIL".
constexpr std::string_view kFormsRequest = "CLIL\x00\x20"sv;

KvsSpellFetch SendRequest(KvsConnection& connection, std::string_view host, int timeout,
                          std::string_view request) {
  const std::optional<uint32_t> address = KvsLookUpHost(host);
  if (!address) return kSpellUnknownHost;
  if (KvsOpenSocket(connection) != 0) return kSpellNoSocket;
  if (KvsConnectTimeout(connection.socket.get(), KvsSocketAddress(*address, kSpellServerPort), timeout) !=
      0) {
    return kSpellCannotConnect;
  }
  connection.connected = true;
  // The same limit applies to connecting and, from here on, to the connection itself.
  connection.timeout = timeout;
  return KvsSendString(connection, request) == 0 ? kSpellFetched : kSpellBadAnswer;
}

}  // namespace

KvsSpellFetch KvsFetchIspellData(KvsConfig& config, std::string_view host, int timeout) {
  KvsConnection connection;
  const KvsSpellFetch sent = SendRequest(connection, host, timeout, kDataRequest);
  if (sent != kSpellFetched) return sent;
  return KvsReceiveIspellData(connection, config) ? kSpellFetched : kSpellBadAnswer;
}

std::vector<std::string> KvsListNormalFormsRemote(KvsWorker& worker, std::string_view word) {
  const KvsConfig& config = *worker.config;
  if (!KvsIsNormalizable(config, word)) return {};
  const auto length = static_cast<int32_t>(word.size());
  // The length goes before the word as the raw bytes of an int32_t, in this machine's byte order.
  const std::string request = std::string(kFormsRequest).append(KvsBytesOf(&length)).append(word);
  KvsConnection connection;
  if (SendRequest(connection, config.spell_host, kSpellServerTimeout, request) != kSpellFetched) return {};
  return KvsReceiveNormalForms(connection);
}

}  // namespace quorvant
