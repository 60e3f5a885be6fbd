# What `cmake --install` puts where, and the package that find_package(Quorvant) loads.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(header_directory ${CMAKE_INSTALL_INCLUDEDIR}/quorvant)
set(package_directory ${CMAKE_INSTALL_LIBDIR}/cmake/Quorvant)

install(TARGETS quorvant)
# Not on PATH, where it would shadow the system's.
install(TARGETS kill DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/quorvant)
install(TARGETS engine EXPORT QuorvantTargets INCLUDES DESTINATION ${header_directory})
install(DIRECTORY engine DESTINATION ${header_directory} FILES_MATCHING PATTERN *.h)
install(FILES sql/schema.sql DESTINATION ${CMAKE_INSTALL_DATADIR}/quorvant)

install(EXPORT QuorvantTargets NAMESPACE Quorvant:: DESTINATION ${package_directory})
write_basic_package_version_file(QuorvantConfigVersion.cmake COMPATIBILITY SameMinorVersion)
install(FILES cmake/QuorvantConfig.cmake ${PROJECT_BINARY_DIR}/QuorvantConfigVersion.cmake
  DESTINATION ${package_directory})
