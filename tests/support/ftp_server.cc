/*
 * Runs vsftpd or a small Python program on pyftpdlib as a child process, and returns from the
 * constructor once its port accepts connections. A test steers the running Python server through
 * files in settings_: the program appends each command line to "commands", which Commands() reads
 * back, and looks up each command in "refusals", which Refuse() writes. The served files lie in a
 * directory of their own, apart from these.
 */
#include "tests/support/ftp_server.h"

#include "engine/core/base/text.h"

namespace quorvant {
namespace {

// Without privileges vsftpd cannot change its root, so its paths are those of the file system.
constexpr char kVsftpdSettings[] = R"(listen=YES
listen_address=%s
listen_port=%d
idle_session_timeout=%d
anonymous_enable=YES
anon_root=%s
run_as_launching_user=YES
seccomp_sandbox=NO
isolate=NO
isolate_network=NO
)";

// Its arguments are the address, port, idle timeout, served directory, extra class body and
// settings directory, in this order. It reads the refusals again for each command, so a new one
// works without a restart. The exec stands last, so what it defines replaces what the class has
// above it.
constexpr char kPyftpdlibProgram[] = R"(
import os, sys
from pyftpdlib import authorizers, handlers, servers
settings = sys.argv[6]
def refusals():
    path = os.path.join(settings, 'refusals')
    return dict(entry.split('\t', 1) for entry in open(path).read().splitlines()) if os.path.exists(path) else {}
class Handler(handlers.FTPHandler):
    timeout = int(sys.argv[3])
    auth_failed_timeout = 0
    unicode_errors = 'surrogateescape'  # Names are bytes, in whatever charset the files were named.
    authorizer = authorizers.DummyAuthorizer()
    authorizer.add_anonymous(sys.argv[4])
    def pre_process_command(self, line, cmd, arg):
        with open(os.path.join(settings, 'commands'), 'a', errors='surrogateescape') as log:
            log.write(line + '\n')
        reply = refusals().get(line)
        if reply is None:
            return handlers.FTPHandler.pre_process_command(self, line, cmd, arg)
        self.respond(reply)
        if reply.startswith('421'):
            self.close_when_done()
    exec(sys.argv[5])
servers.FTPServer((sys.argv[1], int(sys.argv[2])), Handler).serve_forever()
)";

}  // namespace

std::ostream& operator<<(std::ostream& stream, FtpProgram program) {
  return stream << (program == FtpProgram::kVsftpd ? "vsftpd" : "pyftpdlib");
}

FtpServer::FtpServer(FtpProgram program, int idle_seconds, const std::string& more) {
  if (program == FtpProgram::kVsftpd) {
    // Must be set before the settings are formatted, because anon_root is taken from it, as Path()
    // is later.
    root_ = files_ / "";
    const std::string settings =
        KvsFormat(kVsftpdSettings, kLoopback, port_, idle_seconds, root_.c_str()) + more;
    process_.emplace(std::vector<std::string>{"vsftpd", settings_.Write("vsftpd.conf", settings)});
  } else {
    settings_.Write("commands", "");
    // Only the system's own interpreter finds the packaged module.
    process_.emplace(std::vector<std::string>{"/usr/bin/python3", "-c", kPyftpdlibProgram, kLoopback,
                                              std::to_string(port_), std::to_string(idle_seconds),
                                              files_.path(), more, settings_.path()});
  }
  WaitForPort(*process_, port_);
}

std::string FtpServer::Url(const std::string& name) const {
  return KvsFormat("ftp://%s:%d%s", kLoopback, port_, Path(name).c_str());
}

std::vector<std::string> FtpServer::Commands() const {
  std::vector<std::string> lines;
  const std::string text = settings_.Read("commands");
  std::string_view rest = text;
  while (const auto line = KvsNextToken(rest, "\n")) lines.emplace_back(*line);
  return lines;
}

void FtpServer::Refuse(const std::string& line, const std::string& reply) {
  // The file is written anew with all refusals so far. The program splits an entry at its first
  // tab, so `line` must hold none, and the latest reply to the same line wins.
  settings_.Write("refusals", refusals_ += line + '\t' + reply + '\n');
}

}  // namespace quorvant
