# SPDX-License-Identifier: MIT
# GoogleTest built from its sources for the target, as a cross-build needs:
# Debian's googletest package puts them in /usr/src/googletest. Sets
# GTest_FOUND and provides GTest::gtest and GTest::gtest_main.
set(GLOWPAD_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources (Debian: googletest)")
if(EXISTS ${GLOWPAD_GOOGLETEST_SOURCE}/CMakeLists.txt)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  add_subdirectory(${GLOWPAD_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # Its own code is not held to the project's warnings.
  foreach(target gtest gtest_main)
    target_compile_options(${target} PRIVATE -w)
  endforeach()
  set(GTest_FOUND TRUE)
  message(STATUS "GoogleTest: built from ${GLOWPAD_GOOGLETEST_SOURCE}")
else()
  message(STATUS "GoogleTest's sources not found in ${GLOWPAD_GOOGLETEST_SOURCE} (googletest)")
endif()
