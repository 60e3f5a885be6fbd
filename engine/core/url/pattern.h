// The patterns of the configuration file, which server entries, filters and content types all use.
#pragma once

#include <span>
#include <string_view>

#include "engine/core/base/regex.h"
#include "engine/core/records/config.h"

namespace quorvant {

/// Compiles a regular expression. When that fails, the result is empty and the configuration's error is set.
KvsRegex KvsCompilePattern(KvsConfig& config, std::string_view pattern, bool case_sensitive);

/// Whether `text` matches `regex` or, when that is empty, the wildcard pattern.
bool KvsMatchesPattern(std::string_view text, const KvsRegex& regex, std::string_view wildcard,
                       bool case_sensitive);

/// A word that may stand among the patterns of a directive, and what it does to their flags.
struct KvsOption {
  std::string_view word;
  int sets;
  int clears;
};

/// Applies the option that `word` names, in any letter case. False when it names none.
bool KvsApplyOption(std::span<const KvsOption> options, std::string_view word, int& flags);

}  // namespace quorvant
