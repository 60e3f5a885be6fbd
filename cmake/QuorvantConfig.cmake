# Defines Quorvant::engine. The library is static, so its users link what it depends on.
include(CMakeFindDependencyMacro)
find_dependency(OpenSSL)
find_dependency(Threads)
find_dependency(PkgConfig)
pkg_check_modules(MariaDB REQUIRED QUIET IMPORTED_TARGET libmariadb)

include(${CMAKE_CURRENT_LIST_DIR}/QuorvantTargets.cmake)
