# SPDX-License-Identifier: MIT
# The Windows zip (cpack -G ZIP, or the glowpad_zip target): glowpad.exe,
# README and LICENSE.
install(TARGETS glowpad RUNTIME DESTINATION .)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME glowpad)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_SYSTEM_NAME windows-x86_64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)  # the debug information stays in the build's glowpad.exe
include(CPack)

add_custom_target(glowpad_zip
  COMMAND ${CMAKE_CPACK_COMMAND} -G ZIP --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake
  DEPENDS glowpad
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  COMMENT "glowpad-${PROJECT_VERSION}-windows-x86_64.zip")
