# SPDX-License-Identifier: MIT
# glowpad.exe's icon, application manifest and version resource, from the
# project's version (packaging/windows).
enable_language(RC)
set(GLOWPAD_WINDOWS_DIR ${CMAKE_SOURCE_DIR}/packaging/windows)
set(GLOWPAD_VERSION_QUAD ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
set(GLOWPAD_VERSION_COMMAS ${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0)
set(GLOWPAD_MANIFEST ${CMAKE_BINARY_DIR}/glowpad.manifest)
configure_file(${GLOWPAD_WINDOWS_DIR}/glowpad.manifest ${GLOWPAD_MANIFEST} @ONLY)
configure_file(${GLOWPAD_WINDOWS_DIR}/glowpad.rc.in ${CMAKE_BINARY_DIR}/glowpad.rc @ONLY)
target_sources(glowpad PRIVATE ${CMAKE_BINARY_DIR}/glowpad.rc)
# windres reads the icon and the manifest when it compiles the script.
set_source_files_properties(${CMAKE_BINARY_DIR}/glowpad.rc PROPERTIES
                            OBJECT_DEPENDS "${GLOWPAD_WINDOWS_DIR}/glowpad.ico;${GLOWPAD_MANIFEST}")
