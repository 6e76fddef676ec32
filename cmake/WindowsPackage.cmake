# SPDX-License-Identifier: MIT
# The Windows zip (cpack -G ZIP, or the glowpad_zip target): glowpad.exe, a
# short README.txt for Windows users and LICENSE.txt, both with CRLF line
# ends; and beside the zip the winget and scoop manifests of it.
set(GLOWPAD_DOWNLOAD_URL "https://example.invalid/glowpad/releases/v${PROJECT_VERSION}"
    CACHE STRING "Where the release's zip is published: the manifests' download address")
set(GLOWPAD_HOMEPAGE "https://example.invalid/glowpad" CACHE STRING "The project's home page, for the manifests")

# Text for Notepad: CRLF line ends.
function(glowpad_crlf_copy source destination)
  file(READ ${source} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${destination} "${text}")
endfunction()
configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/README.txt.in ${CMAKE_BINARY_DIR}/README.lf.txt @ONLY)
glowpad_crlf_copy(${CMAKE_BINARY_DIR}/README.lf.txt ${CMAKE_BINARY_DIR}/README.txt)
glowpad_crlf_copy(${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/LICENSE.txt)

install(TARGETS glowpad RUNTIME DESTINATION .)
install(FILES ${CMAKE_BINARY_DIR}/README.txt ${CMAKE_BINARY_DIR}/LICENSE.txt DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME glowpad)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_SYSTEM_NAME windows-x86_64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)  # the debug information stays in the build's glowpad.exe
include(CPack)

set(GLOWPAD_ZIP ${CMAKE_BINARY_DIR}/glowpad-${PROJECT_VERSION}-windows-x86_64.zip)
add_custom_target(glowpad_zip
  COMMAND ${CMAKE_CPACK_COMMAND} -G ZIP --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake
  COMMAND ${CMAKE_COMMAND} -DZIP=${GLOWPAD_ZIP} -DPROJECT_VERSION=${PROJECT_VERSION}
          -DDOWNLOAD_URL=${GLOWPAD_DOWNLOAD_URL} -DHOMEPAGE=${GLOWPAD_HOMEPAGE}
          -DTEMPLATES=${CMAKE_SOURCE_DIR}/packaging/windows -DOUT=${CMAKE_BINARY_DIR}/manifests
          -P ${CMAKE_SOURCE_DIR}/cmake/WindowsStoreManifests.cmake
  DEPENDS glowpad
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  COMMENT "glowpad-${PROJECT_VERSION}-windows-x86_64.zip and its winget and scoop manifests")
