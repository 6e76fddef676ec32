# SPDX-License-Identifier: MIT
# Install rules and the Debian package (cpack -G DEB).
#
# The version everywhere (binary, manual page footer, package) is PROJECT_VERSION.
#
# Package relations that dpkg-shlibdeps cannot work out (a library the program
# opens with dlopen, a tool that works with it) are appended, in any folder,
# to the global properties
#   GLOWPAD_DEB_RECOMMENDS   e.g. set_property(GLOBAL APPEND PROPERTY GLOWPAD_DEB_RECOMMENDS libjack-jackd2-0)
#   GLOWPAD_DEB_SUGGESTS
# They are read once the top-level directory has been processed.

include(GNUInstallDirs)

# --- The program as it is shipped. ---

# Debian's hardening: checked libc calls (glowpad_harden, for every library
# and the program), and relocations made read-only before main() runs.
if(NOT GLOWPAD_SANITIZE)
  target_link_options(glowpad PRIVATE -Wl,-z,relro -Wl,-z,now)
endif()

# --- What is installed. ---

# Directories created by installing are 0755 under a group-writable umask
# such as 002 too (mkdir still takes away what the umask removes).
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The manual page is installed as it is in the tree; its footer carries the
# version, which must be the project's.
set(GLOWPAD_MAN_PAGE ${CMAKE_SOURCE_DIR}/doc/glowpad.1)
file(STRINGS ${GLOWPAD_MAN_PAGE} glowpad_man_title REGEX "^\\.TH ")
if(NOT glowpad_man_title MATCHES "\"glowpad ${PROJECT_VERSION}\"")
  message(FATAL_ERROR "doc/glowpad.1: the .TH line names another version than ${PROJECT_VERSION}: "
                      "${glowpad_man_title}")
endif()

# The copyright file in Debian's machine-readable format: the holder and the
# licence text come from LICENSE, whose first two paragraphs are the title
# and the copyright line. The text's lines are indented by one space and its
# empty lines become " ." (a continuation of the License field).
function(glowpad_write_copyright_file template output)
  file(READ ${CMAKE_SOURCE_DIR}/LICENSE licence)
  if(NOT licence MATCHES "\nCopyright \\(c\\) ([^\n]+)\n")
    message(FATAL_ERROR "LICENSE has no \"Copyright (c) ...\" line")
  endif()
  set(GLOWPAD_COPYRIGHT "${CMAKE_MATCH_1}")
  string(REGEX REPLACE "^[^\n]*\n\n[^\n]*\n\n" "" text "${licence}")
  string(STRIP "${text}" text)
  string(REPLACE "\n\n" "\n.\n" text "${text}")
  string(REPLACE "\n" "\n " text "${text}")
  set(GLOWPAD_LICENSE_TEXT " ${text}")

  file(READ ${template} content)
  string(REGEX REPLACE "^(#[^\n]*\n)+" "" content "${content}")
  file(CONFIGURE OUTPUT ${output} CONTENT "${content}" @ONLY)
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${template} ${CMAKE_SOURCE_DIR}/LICENSE)
endfunction()

set(GLOWPAD_COPYRIGHT_FILE ${CMAKE_BINARY_DIR}/doc/copyright)
glowpad_write_copyright_file(${CMAKE_SOURCE_DIR}/packaging/copyright.in ${GLOWPAD_COPYRIGHT_FILE})

# The changelog as Debian ships it: CHANGELOG (in Debian's changelog format),
# compressed with gzip -9n, which leaves the name and time out of the header
# so the same text always gives the same bytes.
set(GLOWPAD_CHANGELOG ${CMAKE_BINARY_DIR}/doc/changelog)
configure_file(${CMAKE_SOURCE_DIR}/CHANGELOG ${GLOWPAD_CHANGELOG} COPYONLY)
execute_process(COMMAND gzip -9nkf ${GLOWPAD_CHANGELOG} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip -9nkf ${GLOWPAD_CHANGELOG} failed")
endif()

install(TARGETS glowpad RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${GLOWPAD_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# Where bash-completion finds a command's completion when it is first used.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/bash-completion/glowpad
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${GLOWPAD_COPYRIGHT_FILE} ${GLOWPAD_CHANGELOG}.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# --- The Debian package. ---

# The placeholder is at the reserved .invalid domain: it is well formed (so the
# package passes lintian) but reaches nobody, so whoever hands the package out
# sets their own name and address. A cache from before the placeholder still
# holds the old localhost address, which lintian rejects; it is replaced.
set(GLOWPAD_MAINTAINER_PLACEHOLDER "The Glowpad developers <glowpad@glowpad.invalid>")
if(GLOWPAD_MAINTAINER STREQUAL "Glowpad developers <glowpad@localhost>")
  unset(GLOWPAD_MAINTAINER CACHE)
endif()
set(GLOWPAD_MAINTAINER "${GLOWPAD_MAINTAINER_PLACEHOLDER}"
    CACHE STRING "Maintainer field of the Debian package: \"Name <address>\"")
if(NOT GLOWPAD_MAINTAINER MATCHES "^[^<>@]*[^<>@ ] <[^<>@ ]+@[^<>@ ]+\\.[^<>@ .]+>$")
  message(FATAL_ERROR "GLOWPAD_MAINTAINER must read \"Name <user@host.domain>\", "
                      "not \"${GLOWPAD_MAINTAINER}\"")
endif()
if(GLOWPAD_MAINTAINER STREQUAL GLOWPAD_MAINTAINER_PLACEHOLDER)
  message(STATUS "Debian package maintainer: the placeholder ${GLOWPAD_MAINTAINER}; "
                 "set -DGLOWPAD_MAINTAINER=\"Name <address>\" for a package to hand out")
endif()

set_property(GLOBAL APPEND PROPERTY GLOWPAD_DEB_SUGGESTS alsa-utils)

set(CPACK_PACKAGE_NAME glowpad)
set(CPACK_PACKAGE_VENDOR "The Glowpad developers")
set(CPACK_PACKAGE_CONTACT "${GLOWPAD_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "make the MIDI SysEx messages that show text on MT-32, GS and XG displays")
# Debian's long description: its lines are indented by one space in control.
set(CPACK_PACKAGE_DESCRIPTION
    "Glowpad makes the MIDI System Exclusive messages that show a text on the
display of a Roland MT-32 sound module, on the text and dot-picture display
of GS units of the SC-55 family, and on the display of Yamaha XG units.
In its full-screen terminal program the user types the message, sees its
bytes in hexadecimal and saves them as a raw .SYX file. Its command line
writes the messages as .syx or Standard MIDI Files for scripts, puts a title
at the start of a song, and tells what the SysEx messages of any file are.
It sends them to ALSA sequencer and JACK MIDI ports, also live while the
message is typed.")
set(CPACK_PACKAGE_CHECKSUM SHA256)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${GLOWPAD_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

# Done by cpack on its staging tree only, so a plain `cmake --install` keeps
# the program and glowpad.1 as they are: Debian ships programs stripped (cpack
# strips them, as for the Windows zip) and manual pages gzipped; the staging
# script also sets Debian's permissions.
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/CompressManPages.cmake
                            ${CMAKE_SOURCE_DIR}/cmake/DebianStaging.cmake)
# Read by cpack when it starts: the package's timestamps, and a check of the umask.
set(CPACK_GLOWPAD_SOURCE_DIR "${CMAKE_SOURCE_DIR}")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/ReproduciblePackage.cmake)

# CPack's configuration is written once the whole top-level directory has
# been read, so relations appended after this file still reach the package.
function(glowpad_write_package_configuration)
  foreach(relation RECOMMENDS SUGGESTS)
    get_property(packages GLOBAL PROPERTY GLOWPAD_DEB_${relation})
    if(packages)
      list(REMOVE_DUPLICATES packages)
      list(JOIN packages ", " CPACK_DEBIAN_PACKAGE_${relation})
    endif()
  endforeach()
  include(CPack)
endfunction()
cmake_language(DEFER CALL glowpad_write_package_configuration)

# Installs into a scratch prefix and checks the tree, the binary, the manual
# page and the licence and changelog files.
if(GLOWPAD_TESTS)
  add_test(NAME install.prefix
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/install_e2e.sh
                   ${CMAKE_BINARY_DIR} ${CMAKE_COMMAND} ${PROJECT_VERSION} ${CMAKE_SOURCE_DIR})
  set_tests_properties(install.prefix PROPERTIES TIMEOUT 120)
endif()
