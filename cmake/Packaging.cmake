# Install rules and the Debian package (cpack -G DEB).
#
# The version everywhere (binary, manual page footer, package) is PROJECT_VERSION.

include(GNUInstallDirs)

# The manual page carries the version in its footer, so it is configured.
set(GLOWPAD_MAN_PAGE ${CMAKE_BINARY_DIR}/doc/glowpad.1)
configure_file(${CMAKE_SOURCE_DIR}/doc/glowpad.1 ${GLOWPAD_MAN_PAGE} @ONLY)

install(TARGETS glowpad RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${GLOWPAD_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(GLOWPAD_MAINTAINER "Glowpad developers <glowpad@localhost>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_PACKAGE_NAME glowpad)
set(CPACK_PACKAGE_VENDOR "Glowpad developers")
set(CPACK_PACKAGE_CONTACT "${GLOWPAD_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "make MIDI SysEx files that show a message on a Roland MT-32 display")
# Debian's long description: its lines are indented by one space in control.
set(CPACK_PACKAGE_DESCRIPTION
    "Glowpad is a small full-screen terminal program. The user types a
message of up to 20 characters; Glowpad shows, in hexadecimal, the MIDI
System Exclusive message that makes a Roland MT-32 sound module show that
text on its display, and saves it as a raw .SYX file that amidi or a MIDI
sequencer can send.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${GLOWPAD_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS alsa-utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Debian compresses manual pages; this runs on cpack's staging tree only, so a
# plain `cmake --install` keeps glowpad.1 as it is.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/CompressManPages.cmake)

include(CPack)

# Installs into a scratch prefix and checks the tree, the binary and the manual page.
if(GLOWPAD_TESTS)
  add_test(NAME install.prefix
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/install_e2e.sh
                   ${CMAKE_BINARY_DIR} ${CMAKE_COMMAND} ${PROJECT_VERSION})
  set_tests_properties(install.prefix PROPERTIES TIMEOUT 120)
endif()
