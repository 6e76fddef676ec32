# SPDX-License-Identifier: MIT
# Run by cpack after it has installed into its staging tree: gzips the manual
# pages there, as Debian packages ship them (-n keeps the output reproducible).
# The staging tree is walked with find: CMake's own globbing is kept out of
# the build files.
execute_process(COMMAND find "${CPACK_TEMPORARY_DIRECTORY}" -path "*/share/man/man*/*.[1-9]" -type f
                OUTPUT_VARIABLE pages OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REPLACE "\n" ";" pages "${pages}")
if(NOT pages)
  message(FATAL_ERROR "no manual page found under ${CPACK_TEMPORARY_DIRECTORY}")
endif()
foreach(page IN LISTS pages)
  execute_process(COMMAND gzip -9nf "${page}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${page}")
  endif()
endforeach()
