# SPDX-License-Identifier: MIT
# Run by the glowpad_zip target after cpack: the winget and scoop manifests
# of the zip, with its name, download address and SHA-256.
#   cmake -DZIP=... -DPROJECT_VERSION=... -DDOWNLOAD_URL=... -DHOMEPAGE=...
#         -DTEMPLATES=packaging/windows -DOUT=dir -P WindowsStoreManifests.cmake
foreach(variable ZIP PROJECT_VERSION DOWNLOAD_URL TEMPLATES OUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "WindowsStoreManifests.cmake needs -D${variable}=...")
  endif()
endforeach()
if(NOT EXISTS ${ZIP})
  message(FATAL_ERROR "no zip at ${ZIP}")
endif()
file(SHA256 ${ZIP} GLOWPAD_ZIP_SHA256)
get_filename_component(zip_name ${ZIP} NAME)
string(REGEX REPLACE "\\.zip$" "" GLOWPAD_ZIP_TOP ${zip_name})
set(GLOWPAD_ZIP_URL ${DOWNLOAD_URL}/${zip_name})
set(GLOWPAD_HOMEPAGE ${HOMEPAGE})
configure_file(${TEMPLATES}/winget.yaml.in ${OUT}/Glowpad.Glowpad.yaml @ONLY)
configure_file(${TEMPLATES}/scoop.json.in ${OUT}/glowpad.json @ONLY)
message(STATUS "manifests of ${zip_name} (SHA-256 ${GLOWPAD_ZIP_SHA256}) in ${OUT}")
