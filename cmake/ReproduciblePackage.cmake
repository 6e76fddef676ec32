# SPDX-License-Identifier: MIT
# Read by cpack when it starts, so that the same tree always gives a
# byte-identical package.
#
# The DEB generator stamps every file and archive member with SOURCE_DATE_EPOCH.
# When the caller has not set it, it is the time of the last commit or, in a
# tree without git history (a release tarball), that of the newest CHANGELOG
# entry.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C "${CPACK_GLOWPAD_SOURCE_DIR}" log -1 --format=%ct
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE status ERROR_QUIET)
  set(source "the last commit")
  if(NOT status EQUAL 0 OR NOT epoch MATCHES "^[0-9]+$")
    execute_process(COMMAND dpkg-parsechangelog -l "${CPACK_GLOWPAD_SOURCE_DIR}/CHANGELOG"
                            -S Timestamp
                    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE status ERROR_QUIET)
    set(source "the newest CHANGELOG entry")
  endif()
  if(NOT status EQUAL 0 OR NOT epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "no time for the package's files: no git history and no "
                        "dpkg-parsechangelog; set SOURCE_DATE_EPOCH")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
  message(STATUS "SOURCE_DATE_EPOCH=${epoch} (${source})")
endif()

# The files inside the package get Debian's modes whatever the umask (see
# DebianStaging.cmake), but cpack gives the .deb's own three members the modes
# its umask leaves them; dpkg-buildpackage works under umask 022 for the same
# reason.
execute_process(COMMAND sh -c umask OUTPUT_VARIABLE umask OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT umask STREQUAL "0022")
  message(WARNING "umask is ${umask}: the .deb's members get other modes than under "
                  "umask 022, so the package differs from one built there")
endif()
