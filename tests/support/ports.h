// TCP ports on the loopback interface.
#pragma once

#include <string>

#include "engine/core/base/descriptor.h"
#include "tests/support/process.h"

namespace quorvant {

inline constexpr char kLoopback[] = "127.0.0.1";

/// A listening socket; port 0 lets the system choose.
KvsFd Listen(int port = 0, const std::string& address = kLoopback);

int LocalPort(int socket);

/// A port on which nothing listens, and which no other test or outgoing connection will take.
int FreePort();

/// A connected socket, or a closed owner.
KvsFd Connect(int port, const std::string& address = kLoopback);

/// Waits until `server` accepts connections. Throws, with what it wrote, when it ends or never does.
void WaitForPort(Process& server, int port);

}  // namespace quorvant
