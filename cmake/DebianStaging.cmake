# SPDX-License-Identifier: MIT
# Run by cpack after it has installed (and stripped) into its staging tree:
# gives every entry Debian's permissions: 0755 for directories and
# executables, 0644 for other files.
# Every entry below the staging directory, walked with find.
execute_process(COMMAND find "${CPACK_TEMPORARY_DIRECTORY}" -mindepth 1
                OUTPUT_VARIABLE entries OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REPLACE "\n" ";" entries "${entries}")
if(NOT entries)
  message(FATAL_ERROR "nothing staged under ${CPACK_TEMPORARY_DIRECTORY}")
endif()

set(executable_mode OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                    WORLD_READ WORLD_EXECUTE)
set(file_mode OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

foreach(entry IN LISTS entries)
  if(IS_SYMLINK "${entry}")
    continue()
  elseif(IS_DIRECTORY "${entry}")
    file(CHMOD "${entry}" PERMISSIONS ${executable_mode})
    continue()
  endif()

  # Executable for its owner (as install() leaves programs and scripts):
  # executable for everyone; anything else is plain data.
  execute_process(COMMAND test -x "${entry}" RESULT_VARIABLE not_executable)
  if(not_executable EQUAL 0)
    file(CHMOD "${entry}" PERMISSIONS ${executable_mode})
  else()
    file(CHMOD "${entry}" PERMISSIONS ${file_mode})
  endif()
endforeach()
