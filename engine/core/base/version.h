// The names and the version under which the engine presents itself.
#pragma once

namespace quorvant {

inline constexpr char kEngineName[] = "zendrik";
inline constexpr char kEngineVersion[] = "3.1.19";

/// The product word of the default User-Agent, and the name that a robots.txt addresses.
inline constexpr char kRobotName[] = "Korvis";

/// Engine name and version, a slash, and the SQL back end that it was built for.
const char* KvsBackendVersion();

}  // namespace quorvant
