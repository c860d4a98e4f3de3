# Checks the device package: TOP/firsttest.gpe, an ARM program, with
# TOP/data/arial.ttf beside it, and nothing else.
# Usage: cmake -DZIP=... -DTOP=... -DWORK=... -P check-package.cmake
file(REMOVE_RECURSE "${WORK}")
file(ARCHIVE_EXTRACT INPUT "${ZIP}" DESTINATION "${WORK}")
file(GLOB_RECURSE contents RELATIVE "${WORK}" "${WORK}/*")
list(SORT contents)
set(expected "${TOP}/data/arial.ttf;${TOP}/firsttest.gpe")
if(NOT contents STREQUAL expected)
  message(FATAL_ERROR "${ZIP} holds [${contents}], want [${expected}]")
endif()
file(SIZE "${WORK}/${TOP}/data/arial.ttf" font_size)
if(font_size LESS 10000)
  message(FATAL_ERROR "data/arial.ttf is only ${font_size} bytes")
endif()
set(FILE "${WORK}/${TOP}/firsttest.gpe")
set(TYPE executable)
include(${CMAKE_CURRENT_LIST_DIR}/check-elf.cmake)
