#include "daemon/options.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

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

}  // namespace

std::optional<KvsDaemonOptions> KvsParseOptions(int argc, char** argv) {
  KvsDaemonOptions options;
  for (int option = 0; (option = getopt(argc, argv, "w:p:?")) != -1;) {
    if (option == 'w') {
      options.prefix = std::string(optarg) + '/';
    } else if (option == 'p') {
      options.port = std::atoi(optarg);
    } else {
      return std::nullopt;
    }
  }
  if (optind < argc) return std::nullopt;
  return options;
}

void KvsPrintUsage() { std::fprintf(stderr, kUsage, KvsBackendVersion(), QUORVANT_CONTACT); }

}  // namespace quorvant
