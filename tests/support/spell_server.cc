/*
 * Plays a spell server: a thread accepts one client at a time, reads one request, sends the
 * responder's answer and closes. The responder made from a configuration answers "HELO" with the
 * whole ispell data in wire form, and a request for forms with what the engine's own code finds
 * for the word. Both kinds of answer are built from the same small encoders.
 */
#include "tests/support/spell_server.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <random>
#include <stdexcept>

#include "engine/core/base/text.h"
#include "engine/core/ispell/normal_forms.h"
#include "engine/core/net/host_cache.h"

namespace quorvant {
namespace {

constexpr uint16_t kPort = 7001;
constexpr size_t kFormsHeadSize = 10;

// Fills up with NULs, and cuts a text that is longer than its field.
std::string Padded(std::string text, size_t size) {
  text.resize(size);
  return text;
}

/// Stands where the client must not look.
std::string Junk(size_t size) { return std::string(size, '\xA5'); }

std::string EncodeBlock(const KvsLangIndex& block) {
  std::string bytes;
  for (const int32_t position : block.first) bytes += WireInt(position);
  for (const int32_t position : block.last) bytes += WireInt(position);
  return bytes + Padded(block.lang, 4);
}

std::string Receive(const KvsFd& client, size_t size) {
  std::string bytes(size, '\0');
  KvsReadFull(client.get(), bytes);
  return bytes;
}

// A request is four bytes, or for "CLIL" a head of ten bytes and a word. Byte 6, the first of the
// head's last four, is taken as the word's length, so a 5 there makes 15 bytes in all.
std::string ReceiveRequest(const KvsFd& client) {
  std::string request = Receive(client, 4);
  if (request != "CLIL") return request;
  request += Receive(client, kFormsHeadSize - request.size());
  return request + Receive(client, static_cast<uint8_t>(request[kFormsHeadSize - sizeof(int32_t)]));
}

std::string AnswerFrom(KvsConfig& data, std::string_view request) {
  if (request == "HELO") return EncodeIspellData(data);
  KvsWorker worker(data, 0);
  std::string answer;
  for (const std::string& form : KvsListNormalForms(worker, request.substr(kFormsHeadSize))) {
    answer += WireWord(form);
  }
  // A length of zero ends the list. A single form of two letters thus gives 4 + 2 + 4 = 10 bytes.
  return answer + WireInt(0);
}

}  // namespace

std::string WireInt(int32_t value) { return std::string(KvsBytesOf(&value)); }

std::string WireWord(std::string_view word) {
  return WireInt(static_cast<int32_t>(word.size())).append(word);
}

std::string EncodeIspellData(const KvsConfig& data) {
  std::string bytes = WireInt(data.ispell_lang_count) + WireInt(static_cast<int32_t>(data.affixes.size()));
  for (const KvsAffixRule& rule : data.affixes) {
    // A rule takes 2 + 3 + 33 + 16 + 16 + 34 + 4 + 4 = 112 bytes, however short its texts are.
    bytes += std::string{rule.flag, rule.type} + Padded(rule.lang, 3) + Padded(rule.mask, 33) +
             Padded(rule.find, 16) + Padded(rule.repl, 16) + Junk(34) +
             WireInt(static_cast<int32_t>(rule.repl.size())) + Junk(4);
  }
  bytes += WireInt(static_cast<int32_t>(data.spells.size()));
  for (const KvsSpellWord& entry : data.spells) {
    // The fixed part is 4 + 10 + 3 + 3 = 20 bytes, so a word of three letters takes 20 + 4 + 3 =
    // 27.
    bytes += Junk(4) + Padded(entry.flags, 10) + Padded(entry.lang, 3) + Junk(3) + WireWord(entry.word);
  }
  // No count goes before these blocks, since the number of languages opened the message.
  for (int block = 0; block < data.ispell_lang_count; ++block) {
    bytes += EncodeBlock(data.prefix_index[block]) + EncodeBlock(data.suffix_index[block]) +
             EncodeBlock(data.word_index[block]);
  }
  return bytes;
}

SpellServer::SpellServer(KvsConfig& data)
    : SpellServer([&data](std::string_view request) { return AnswerFrom(data, request); }) {}

SpellServer::SpellServer(Responder responder, bool linger)
    : listener_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Draws an address at random, so that servers running at once can share the fixed port. The
    // last number stays within 1 to 254.
    host_ = KvsFormat("127.%u.%u.%u", random() % 254 + 1, random() % 256, random() % 254 + 1);
    const sockaddr_in address = KvsSocketAddress(inet_addr(host_.c_str()), kPort);
    // An address that can't be bound leads to another draw, while a failing listen ends the
    // attempts.
    if (bind(listener_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) continue;
    if (listen(listener_.get(), SOMAXCONN) != 0) break;
    thread_ = std::thread(&SpellServer::Serve, this, std::move(responder), linger);
    return;
  }
  throw std::runtime_error("The spell server cannot listen");
}

SpellServer::~SpellServer() {
  shutdown(listener_.get(), SHUT_RDWR);  // Makes the waiting accept fail.
  thread_.join();
}

// The thread holds its own copy of the responder, so the reference stays valid as long as this
// runs.
void SpellServer::Serve(const Responder& responder, bool linger) const {
  const KvsSigpipeBlock no_sigpipe;
  while (const KvsFd client{accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC)}) {
    KvsWriteAll(client.get(), responder(ReceiveRequest(client)));
    // The wait for one more byte ends when the client closes, and only then does this side close
    // too.
    if (linger) Receive(client, 1);
  }
}

}  // namespace quorvant
