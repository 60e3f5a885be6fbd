/*
 * Copies each name and value into a std::string before calling the C library, since setenv and
 * unsetenv need text that ends in NUL.
 */
#include "engine/core/base/environment.h"

#include <cstdlib>
#include <string>

namespace quorvant {

int KvsSetEnvVar(std::string_view name, std::string_view value) {
  return setenv(std::string(name).c_str(), std::string(value).c_str(), /*replace=*/1);
}

int KvsUnsetEnvVar(std::string_view name) { return unsetenv(std::string(name).c_str()); }

}  // namespace quorvant
