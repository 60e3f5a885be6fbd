/*
 * Runs nginx in a temporary directory with a configuration made from a template, and makes
 * certificates with the openssl program. TestAuthority signs the server certificates and names its
 * own in the environment; ServerSettings() returns text to pass to an Nginx as its settings.
 */
#include "tests/support/nginx.h"

#include <cstdlib>

#include "engine/core/base/text.h"
#include "tests/support/process.h"

namespace quorvant {
namespace {

// The blanks take the address, the port, the listen options, the root and the server settings, in
// this order. Without a daemon or a master, the child process is the server itself, so ending it
// is enough. Relative paths are resolved against the -p directory, which is why AccessLog() finds
// its file in files_.
constexpr char kSettings[] = R"(
daemon off;
master_process off;
pid nginx.pid;
events {}
http {
  types { text/html html; text/plain txt py; text/css css; audio/mpeg mp3; application/pdf pdf; }
  default_type application/octet-stream;
  log_format plain '$request_method $request_uri $status $http_authorization $http_proxy_authorization '
                   '$http_if_modified_since $http_range';
  access_log access.log plain;
  client_body_temp_path temp; proxy_temp_path temp; fastcgi_temp_path temp; uwsgi_temp_path temp;
  scgi_temp_path temp;
  server {
    listen %s:%d %s;
    root "%s";
    %s
  }
}
)";

// Elliptic keys are quick to make.
std::string MakeCertificate(const TempDir& files, const std::string& name, const std::string& options) {
  // The cd lets `options` name authority.crt and authority.key without a path. A second call with
  // the same name overwrites its key and certificate.
  Shell("cd " + files.path() +
        " && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj /CN=" + name +
        " -keyout " + name + ".key -out " + name + ".crt " + options);
  return files / (name + ".crt");
}

}  // namespace

Nginx::Nginx(const std::string& root, const std::string& settings, const std::string& listen_options) {
  const std::string file = files_.Write(
      "nginx.conf",
      KvsFormat(kSettings, kLoopback, port_, listen_options.c_str(), root.c_str(), settings.c_str()));
  // Errors go to stderr, where WaitForPort() can pick them up for its message.
  process_.emplace(std::vector<std::string>{"nginx", "-e", "stderr", "-p", files_.path(), "-c", file});
  WaitForPort(*process_, port_);
}

std::string Nginx::Url(const std::string& path) const {
  return KvsFormat("http://%s:%d%s", kLoopback, port_, path.c_str());
}

TestAuthority::TestAuthority() {
  // No -CA is given, so this certificate is self-signed. The variable belongs to the whole
  // process, so only one authority should live at a time.
  Require(setenv("SSL_CERT_FILE", MakeCertificate(files_, "authority", "").c_str(), 1) == 0, "setenv");
}

TestAuthority::~TestAuthority() { unsetenv("SSL_CERT_FILE"); }

std::string TestAuthority::ServerSettings(const std::string& names) const {
  const std::string certificate = MakeCertificate(
      files_, "server", "-addext subjectAltName=" + names + " -CA authority.crt -CAkey authority.key");
  return KvsFormat("ssl_certificate %s; ssl_certificate_key %s;", certificate.c_str(),
                   (files_ / "server.key").c_str());
}

}  // namespace quorvant
