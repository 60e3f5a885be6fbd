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

constexpr char kPyftpdlibProgram[] = R"(
import sys
from pyftpdlib import authorizers, handlers, servers
class Handler(handlers.FTPHandler):
    timeout = int(sys.argv[3])
    auth_failed_timeout = 0
    unicode_errors = 'surrogateescape'  # Names are bytes, in whatever charset the files were named.
    authorizer = authorizers.DummyAuthorizer()
    authorizer.add_anonymous(sys.argv[4])
    exec(sys.argv[5])
servers.FTPServer((sys.argv[1], int(sys.argv[2])), Handler).serve_forever()
)";

}  // namespace

std::ostream& operator<<(std::ostream& stream, FtpProgram program) {
  return stream << (program == FtpProgram::kVsftpd ? "vsftpd" : "pyftpdlib");
}

FtpServer::FtpServer(FtpProgram program, int idle_seconds, const std::string& more) {
  if (program == FtpProgram::kVsftpd) {
    root_ = files_ / "";
    const std::string settings =
        KvsFormat(kVsftpdSettings, kLoopback, port_, idle_seconds, root_.c_str()) + more;
    process_.emplace(std::vector<std::string>{"vsftpd", settings_.Write("vsftpd.conf", settings)});
  } else {
    // Only the system's own interpreter finds the packaged module.
    process_.emplace(std::vector<std::string>{"/usr/bin/python3", "-c", kPyftpdlibProgram, kLoopback,
                                              std::to_string(port_), std::to_string(idle_seconds),
                                              files_.path(), more});
  }
  WaitForPort(*process_, port_);
}

std::string FtpServer::Url(const std::string& name) const {
  return KvsFormat("ftp://%s:%d%s", kLoopback, port_, Path(name).c_str());
}

}  // namespace quorvant
