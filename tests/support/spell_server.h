// A stand-in for a spell server. The port is fixed, so each one listens on a loopback address of its own.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "engine/core/base/descriptor.h"
#include "engine/core/records/config.h"

namespace quorvant {

/// The answer to "HELO" for indexed ispell data.
std::string EncodeIspellData(const KvsConfig& data);

/// A number, and a word behind its length, as they travel.
std::string WireInt(int32_t value);
std::string WireWord(std::string_view word);

class SpellServer {
 public:
  /// Gives the answer to the bytes of a whole request.
  using Responder = std::function<std::string(std::string_view request)>;

  /// Answers both requests from `data`, which must outlive it.
  explicit SpellServer(KvsConfig& data);

  /// With `linger` it falls silent after each answer, and leaves the closing to the client.
  explicit SpellServer(Responder responder, bool linger = false);

  SpellServer(const SpellServer&) = delete;
  SpellServer& operator=(const SpellServer&) = delete;
  ~SpellServer();

  const std::string& host() const { return host_; }

 private:
  void Serve(const Responder& responder, bool linger) const;

  std::string host_;
  KvsFd listener_;
  std::thread thread_;
};

}  // namespace quorvant
