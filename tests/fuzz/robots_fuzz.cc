/*
 * Feeds any bytes to the robots.txt parser and aborts if a path it lists is empty or holds a
 * blank, tab, line break, number sign or NUL.
 */
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/index/parse/robots_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace std::string_view_literals;
  for (const std::string& path :
       quorvant::KvsListDisallowedPaths({reinterpret_cast<const char*>(data), size})) {
    // An empty rule would exclude the whole site.
    if (path.empty() || path.find_first_of(" \t\r\n#\0"sv) != std::string_view::npos) std::abort();
  }
  return 0;
}
