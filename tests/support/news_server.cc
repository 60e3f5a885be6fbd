/*
 * Puts socat in front of the news server's program, which serves one connection per run, and fills
 * the spool with the package's own command line tools. Every command goes through Command(), so
 * that all of them work on the same spool.
 */
#include "tests/support/news_server.h"

#include <unistd.h>

#include "engine/core/base/child.h"
#include "engine/core/base/text.h"

namespace quorvant {
namespace {

constexpr char kPrograms[] = "build/sn/usr/sbin";

}  // namespace

NewsServer::NewsServer() {
  Require(access(SourceFile(kPrograms).c_str(), X_OK) == 0, "No news server: run scripts/packages");
  // With exec, socat replaces the shell and is itself the process that process_ holds. It forks
  // for each connection, and nofork hands the socket directly to the program.
  process_.emplace(KvsShellArguments(Command(KvsFormat(
      "exec socat TCP-LISTEN:%d,bind=%s,reuseaddr,fork EXEC:snntpd.bin,nofork", port_, kLoopback))));
  WaitForPort(*process_, port_);
}

std::string NewsServer::Url(const std::string& scheme, const std::string& name) const {
  return KvsFormat("%s://%s:%d/%s", scheme.c_str(), kLoopback, port_, name.c_str());
}

void NewsServer::AddGroup(const std::string& group) { Shell(Command("snnewgroup " + group)); }

void NewsServer::Post(const std::string& group, const std::string& id, const std::string& subject,
                      const std::string& body) {
  // The fixed date keeps the articles the same from run to run.
  const std::string article = KvsFormat(
      "From: poster@test\r\nNewsgroups: %s\r\nSubject: %s\r\nMessage-ID: <%s>\r\n"
      "Date: Sun, 06 Nov 1994 08:49:37 GMT\r\n\r\n%s\r\n.\r\n",
      group.c_str(), subject.c_str(), id.c_str(), body.c_str());
  Shell(Command("snstore < " + scratch_.Write("article", article)));
}

// The assignments are exported because the programs read them from their environment. "$PATH" is
// left for the shell to expand, after the server's own directory.
std::string NewsServer::Command(const std::string& command) const {
  return "export SNROOT='" + spool_.path() + "' PATH='" + SourceFile(kPrograms) + "':\"$PATH\"; " + command;
}

}  // namespace quorvant
