# Checks an ARM build's package: TOP/firsttest, a stripped ARM program, the
# script TOP/firsttest.gpe that starts it, TOP/data/arial.ttf, readme.txt
# and LICENSES.txt, which names the PARTS it bundles, beside them, and
# nothing else. Its name says what its program runs on: a package named for
# the GP2X (TOP ending in -gp2x) holds a program the device check (CHECK,
# with READELF) accepts; any other holds one it refuses, and its readme
# says it is not for the GP2X.
# A static program's package holds relink/main.o and relink/relink.sh too.
# Usage: cmake -DZIP=... -DTOP=... -DWORK=... -DPARTS=... -DCHECK=...
#          -DREADELF=... [-DSTATIC=ON] -P check-package.cmake
file(REMOVE_RECURSE "${WORK}")
file(ARCHIVE_EXTRACT INPUT "${ZIP}" DESTINATION "${WORK}")
file(GLOB_RECURSE contents RELATIVE "${WORK}" "${WORK}/*")
list(SORT contents)
set(expected "${TOP}/LICENSES.txt;${TOP}/data/arial.ttf;${TOP}/firsttest;${TOP}/firsttest.gpe;${TOP}/readme.txt")
if(STATIC)    # the relink kit: the program's own code and the link
  list(APPEND expected "${TOP}/relink/main.o" "${TOP}/relink/relink.sh")
endif()
if(NOT contents STREQUAL expected)
  message(FATAL_ERROR "${ZIP} holds [${contents}], want [${expected}]")
endif()
file(SIZE "${WORK}/${TOP}/data/arial.ttf" font_size)
if(font_size LESS 10000)
  message(FATAL_ERROR "data/arial.ttf is only ${font_size} bytes")
endif()
file(STRINGS "${WORK}/${TOP}/firsttest.gpe" shebang LIMIT_COUNT 1)
if(NOT shebang STREQUAL "#!/bin/sh")
  message(FATAL_ERROR "firsttest.gpe is not a sh script: ${shebang}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env READELF=${READELF}
  ${CHECK} "${WORK}/${TOP}/firsttest" RESULT_VARIABLE verdict OUTPUT_QUIET ERROR_QUIET)
file(READ "${WORK}/${TOP}/readme.txt" readme)
if(TOP MATCHES "-gp2x$")
  if(NOT verdict EQUAL 0)
    message(FATAL_ERROR "${ZIP} is named for the GP2X, but the device check says ${verdict} for its program")
  endif()
elseif(verdict EQUAL 0 OR NOT readme MATCHES "This is NOT a GP2X program")
  message(FATAL_ERROR "${ZIP} is not named for the GP2X; its program's device check says ${verdict}, and its readme.txt must say it is not a GP2X program")
else()
  # The two emulation builds' packages are named apart, and each readme says
  # how its program runs.
  if(STATIC)
    set(kind static)
    set(run "linked statically.*qemu-arm ./firsttest")
  else()
    set(kind dynamic)
    set(run "qemu-arm -L [^ ]*/build/sysroot-armel ./firsttest")
  endif()
  if(NOT TOP MATCHES "-arm-linux-qemu-${kind}$")
    message(FATAL_ERROR "${ZIP}, a ${kind} emulation build's, is not named -arm-linux-qemu-${kind}")
  elseif(NOT readme MATCHES "${run}")
    message(FATAL_ERROR "${ZIP}'s readme.txt does not say how its ${kind} program runs (${run})")
  endif()
endif()
set(FILE "${WORK}/${TOP}/firsttest")
file(STRINGS "${FILE}" symbol_table REGEX "^\\.symtab$")
if(symbol_table)
  message(FATAL_ERROR "${FILE} is not stripped")
endif()
set(TYPE executable)
include(${CMAKE_CURRENT_LIST_DIR}/check-elf.cmake)
set(FOLDER "${WORK}/${TOP}")
include(${CMAKE_CURRENT_LIST_DIR}/check-notices.cmake)
