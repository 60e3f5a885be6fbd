// The rules that give a document a content type by its name, and the table of external parsers.
#pragma once

#include <optional>
#include <string_view>

#include "engine/core/records/config.h"

namespace quorvant {

/// Appends a rule with these KvsTypeFlag bits. 0, or 1 with the configuration's error set.
int KvsAppendTypeRule(KvsConfig& config, std::string_view mime, std::string_view pattern, int flags);

/// The type of the first rule that matches `name`; valid while the rules stay as they are.
std::optional<std::string_view> KvsFindContentType(const KvsConfig& config, std::string_view name);

void KvsClearTypeRules(KvsConfig& config);

/// Returns 0.
int KvsAppendParser(KvsConfig& config, std::string_view from_type, std::string_view to_type,
                    std::string_view command);

void KvsClearParsers(KvsConfig& config);

}  // namespace quorvant
