# SPDX-License-Identifier: MIT
# One library a folder of src/ (a room):
#   glowpad_library(NAME SOURCES file... DEPENDS room...)
# makes glowpad_NAME from the folder's sources, linked to the rooms it may
# include (DEPENDS, without the glowpad_ prefix). The declared graph is kept
# for the layering test, which checks every #include "room/..." against it.
# Without sources the library is headers only (an INTERFACE library).
#
# A room's sources see only the headers of the rooms it declares: their
# include root is a folder of the build tree that links to those rooms' folders
# alone, so an include of another room does not compile. The rooms export no
# include root; the program, the tests and the other tools take all of src/
# from glowpad_headers.
add_library(glowpad_headers INTERFACE)
target_include_directories(glowpad_headers INTERFACE ${CMAKE_SOURCE_DIR}/src)

# The include root of room `name`: links to its own folder and those of `rooms`.
function(glowpad_room_view name rooms out)
  set(view ${CMAKE_BINARY_DIR}/rooms/${name})
  file(REMOVE_RECURSE ${view})
  file(MAKE_DIRECTORY ${view})
  foreach(room IN LISTS name rooms)
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${room} ${view}/${room} SYMBOLIC)
  endforeach()
  set(${out} ${view} PARENT_SCOPE)
endfunction()

# Debian's hardening for the shipped program: checked libc calls where sizes
# are known (needs an optimised build). Windows' zip and the sanitizer builds
# go without, as before.
function(glowpad_harden target)
  if(NOT WIN32 AND NOT GLOWPAD_SANITIZE)
    target_compile_options(${target} PRIVATE
                           "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  endif()
endfunction()

function(glowpad_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;DEPENDS")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "glowpad_library(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  set(target glowpad_${name})
  list(TRANSFORM arg_DEPENDS PREPEND glowpad_ OUTPUT_VARIABLE dependencies)
  if(arg_SOURCES)
    add_library(${target} STATIC ${arg_SOURCES})
    glowpad_room_view(${name} "${arg_DEPENDS}" view)
    target_include_directories(${target} PRIVATE ${view})
    target_link_libraries(${target} PUBLIC ${dependencies})
    glowpad_harden(${target})
  else()
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE ${dependencies})
  endif()
  list(JOIN arg_DEPENDS " " declared)
  set_property(GLOBAL APPEND PROPERTY GLOWPAD_ROOMS "${name}: ${declared}")
endfunction()

# The declared graph, one room a line ("room: dependency..."), written once
# every folder has been read.
function(glowpad_write_room_graph)
  get_property(rooms GLOBAL PROPERTY GLOWPAD_ROOMS)
  list(JOIN rooms "\n" text)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/rooms.txt CONTENT "${text}\n")
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL glowpad_write_room_graph)
