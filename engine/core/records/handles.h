// What a worker keeps open between documents: its database handle and its FTP connections.
#pragma once

#include <netinet/in.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/base/descriptor.h"

struct st_mysql;

namespace quorvant {

struct KvsWorker;

struct KvsDb {
  /// Null while not connected. It carries its own closer, so that only core/db knows the client library.
  std::unique_ptr<st_mysql, void (*)(st_mysql*)> handle{nullptr, nullptr};
  bool error = false;      ///< Whether the last statement failed.
  std::string error_text;  ///< Of the last failure; a success leaves it as it is.
  bool in_frame = false;   ///< Whether the connection holds a table lock or a transaction.
  /// While a step's transaction is open: its opening and every statement sent in it since, to be sent again
  /// when the server undoes it.
  std::vector<std::string> replay;
  /// Whether the server refuses the isolation of a frame of words on this connection; asked once a
  /// connection.
  std::optional<bool> words_isolation_refused;
  std::chrono::milliseconds retry_pause = std::chrono::seconds(5);  ///< Follows each loss of the connection.
};

struct KvsConnection {
  bool connected = false;
  int32_t error = 0;  ///< 0, a KvsNetCode, or the reply class with which an FTP server refused.
  KvsFd socket;
  int32_t port = 0;
  int32_t timeout = 0;   ///< Seconds that each wait for data may last.
  int64_t deadline = 0;  ///< The KvsElapsedMilliseconds at which every wait ends; 0 is never.
  std::string hostname;
  std::string user;  ///< The name that an FTP login was given; empty for an anonymous one.
  sockaddr_in address{};
  std::string received;  ///< What the line reader took from the socket; read up to `received_next`.
  size_t received_next = 0;
  std::string buffer;                   ///< The data, or the line, that was read last.
  std::unique_ptr<KvsConnection> data;  ///< The data connection of an FTP control connection.
  KvsWorker* worker = nullptr;
};

}  // namespace quorvant
