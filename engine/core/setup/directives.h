// The directives of the configuration file. For the loader only.
#pragma once

#include <string_view>

#include "engine/core/records/config.h"

namespace quorvant {

/// One logical line, and where it stands.
struct KvsDirectiveLine {
  KvsConfig& config;  ///< Has its `server_template`.
  const char* path;
  int level;
  int flags;
  int number = 0;  ///< Of its last physical line.
  std::string_view text = {};
  std::string_view value = {};  ///< What stands behind the directive's name.
};

/// Carries out the first directive whose name begins the line. A failure sets the configuration's error.
void KvsRunDirective(KvsDirectiveLine line);

/// Sets the configuration's error to a text with the line's place and `reason`.
void KvsRefuseLine(const KvsDirectiveLine& line, std::string_view reason);

}  // namespace quorvant
