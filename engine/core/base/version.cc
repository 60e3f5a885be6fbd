/*
 * Builds the version text, "zendrik-3.1.19/MySQL", once; being static, it keeps the returned
 * pointer valid.
 */
#include "engine/core/base/version.h"

#include <string>

namespace quorvant {

const char* KvsBackendVersion() {
  static const std::string text = std::string(kEngineName) + '-' + kEngineVersion + "/MySQL";
  return text.c_str();
}

}  // namespace quorvant
