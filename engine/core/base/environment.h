// The process's own environment, for driving programs. Neither call is safe while other threads
// run; the engine gives each child its variables directly.
#pragma once

#include <string_view>

namespace quorvant {

/// Sets or replaces a variable. 0, or -1 with errno set.
int KvsSetEnvVar(std::string_view name, std::string_view value);

/// Removes a variable. 0, or -1 with errno set.
int KvsUnsetEnvVar(std::string_view name);

}  // namespace quorvant
