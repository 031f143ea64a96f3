# The CMake package of the host library, installed to lib/cmake/SysFuncs: another host writes
#   find_package(SysFuncs 1 REQUIRED)
#   target_link_libraries(myhost PRIVATE SysFuncs::SysFuncs)
# and finds the plug-in as $<TARGET_FILE:SysFuncs::ASIPlugin>.
include(CMakePackageConfigHelpers)

set(SYSFUNCS_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/SysFuncs)
install(EXPORT SysFuncsTargets NAMESPACE SysFuncs:: DESTINATION ${SYSFUNCS_PACKAGE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/SysFuncsConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/SysFuncsConfig.cmake
  INSTALL_DESTINATION ${SYSFUNCS_PACKAGE_DIR}
  PATH_VARS ASI_PLUGIN_INSTALL_PATH)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/SysFuncsConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${CMAKE_CURRENT_BINARY_DIR}/SysFuncsConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/SysFuncsConfigVersion.cmake
  DESTINATION ${SYSFUNCS_PACKAGE_DIR})
