/*
 * Turns the command line into a KvsDaemonOptions: getopt walks the arguments, a later -w or -p
 * replaces an earlier one, and whatever does not fit yields none, upon which main prints the usage
 * text and fails.
 */
#include "daemon/options.h"

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <string_view>

#include "engine/core/base/version.h"

namespace quorvant {
namespace {

constexpr char kUsage[] = R"(
quorvant from %s

Usage: quorvant [OPTIONS]

Options are:
  -w /path      choose alternative working /var directory
  -p xxx        listen port xxx
  -h,-?         print this help page and exit

Please mail bug reports and suggestions to <%s>.
)";

constexpr int kHighestPort = 65535;

// Anything else would have the daemon listen on a port that it did not report, or on one that the system
// picked.
std::optional<int> ParsePort(std::string_view text) {
  int port = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  // "80x" stops short of its end, "-5" and "70000" parse but miss the range, and a number too
  // large for int sets the error.
  if (error != std::errc() || end != text.data() + text.size() || port < 1 || port > kHighestPort) {
    return std::nullopt;
  }
  return port;
}

}  // namespace

std::optional<KvsDaemonOptions> KvsParseOptions(int argc, char** argv) {
  KvsDaemonOptions options;
  for (int option = 0; (option = getopt(argc, argv, "w:p:?")) != -1;) {
    if (option == 'w') {
      // Callers append names directly: "-w /var" leads to "/var/quorvant.pid".
      options.prefix = std::string(optarg) + '/';
    } else if (option == 'p') {
      const std::optional<int> port = ParsePort(optarg);
      if (!port) return std::nullopt;
      options.port = *port;
    } else {
      // An unknown option or a missing argument also comes back as '?'.
      return std::nullopt;
    }
  }
  if (optind < argc) return std::nullopt;
  return options;
}

void KvsPrintUsage() { std::fprintf(stderr, kUsage, KvsBackendVersion(), QUORVANT_CONTACT); }

}  // namespace quorvant
