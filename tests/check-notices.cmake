cmake_policy(VERSION 3.24)
# Checks LICENSES.txt of a package or an installation: it names every part
# that is there (each DLL beside the program among them) and nothing else,
# and each part's notice holds its licence. README-SDL.txt travels with
# SDL.dll.
# Usage: cmake -DFOLDER=... -DPARTS=name;name... -P check-notices.cmake
#   FOLDER  the folder of the program and LICENSES.txt, or:
#   -DBUILD=... -DWORK=...    the package the build folder BUILD is
#                             configured to make (an older one beside it
#                             is not looked at), unpacked into WORK
#   -DINSTALL=... -DWORK=...  the build folder INSTALL, installed into WORK
#   PARTS   the parts it must name: firsttest, the font's name, SDL, ...
#   OBJDUMP with it, every .exe and .dll there must be stripped: no
#           symbols, no debugging sections
if(BUILD)
  file(STRINGS "${BUILD}/CPackConfig.cmake" name
    REGEX "^set\\(CPACK_PACKAGE_FILE_NAME \"[^\"]+\"\\)$")
  string(REGEX REPLACE ".*\"(.+)\".*" "\\1" name "${name}")
  if(NOT name)
    message(FATAL_ERROR "${BUILD} is configured to make no package")
  endif()
  set(zip "${BUILD}/${name}.zip")
  if(NOT EXISTS "${zip}")
    message(FATAL_ERROR "no ${zip}: the package ${BUILD} is configured to make")
  endif()
  file(REMOVE_RECURSE "${WORK}")
  file(ARCHIVE_EXTRACT INPUT "${zip}" DESTINATION "${WORK}")
  file(GLOB FOLDER "${WORK}/*")
elseif(INSTALL)
  file(REMOVE_RECURSE "${WORK}")
  execute_process(COMMAND ${CMAKE_COMMAND} --install "${INSTALL}" --prefix "${WORK}"
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cmake --install ${INSTALL} failed")
  endif()
  set(FOLDER "${WORK}/libexec/firsttest")
endif()
set(file "${FOLDER}/LICENSES.txt")
if(NOT EXISTS "${file}")
  message(FATAL_ERROR "${FOLDER} holds no LICENSES.txt")
endif()
file(READ "${file}" text)
file(STRINGS "${file}" headings REGEX "^Part: ")

# What each part's notice must say, to be its licence, by the part's name
# made a C identifier.
set(licence_firsttest "Permission is granted to anyone to use this software")
set(licence_LiberationSans_Regular "SIL OPEN FONT LICENSE Version 1.1")
set(licence_SDL "GNU LESSER GENERAL PUBLIC LICENSE")
set(licence_SDL_ttf "Permission is granted to anyone to use this software")
set(licence_FreeType "Portions of this software are copyright © [0-9]+ The FreeType Project")
set(licence_zlib "Jean-loup Gailly and Mark Adler")
# the C library: the version linked in, as the library says it, then its licence
set(licence_glibc "The version linked in: GNU C Library .*GNU LESSER GENERAL PUBLIC LICENSE")
# parts of the libraries under licences of their own
set(licence_SDL_s_YUV_code "Erik Corry")
set(licence_FreeType_s_BDF_driver "Computing Research Labs")
set(licence_FreeType_s_PCF_driver "Copyright \\(C\\) 2000 by Francesco Zappa Nardelli")
set(licence_MinGW_w64_s_runtime "ZPL-2.1.*Lucent Technologies")

set(named "")
set(named_dlls "")
foreach(heading IN LISTS headings)
  # "Part: SDL 1.2.15, beside the program as SDL.dll": its name and DLLs.
  string(REGEX REPLACE "^Part: ([^,]*), .*$" "\\1" name "${heading}")
  string(REGEX REPLACE " [0-9][0-9.a-z+-]*$" "" name "${name}")
  string(REGEX REPLACE "^the GNU C Library$" "glibc" name "${name}")
  list(APPEND named "${name}")
  if(heading MATCHES " as (.*)$")
    string(REPLACE ", " ";" dlls "${CMAKE_MATCH_1}")
    list(APPEND named_dlls ${dlls})
  endif()
  # The part's own text runs to the next heading.
  string(FIND "${text}" "${heading}" start)
  string(SUBSTRING "${text}" ${start} -1 notice)
  string(LENGTH "${heading}" skip)
  string(SUBSTRING "${notice}" ${skip} -1 notice)
  string(FIND "${notice}" "\nPart: " end)
  string(SUBSTRING "${notice}" 0 ${end} notice)
  string(MAKE_C_IDENTIFIER "${name}" key)
  set(wanted "${licence_${key}}")
  if(NOT wanted)
    message(FATAL_ERROR "${file} names a part nobody expects: ${heading}")
  elseif(NOT notice MATCHES "${wanted}")
    message(FATAL_ERROR "${file}: the notice of ${name} does not hold its licence (${wanted})")
  endif()
endforeach()

list(SORT named)
set(expected ${PARTS})
list(SORT expected)
if(NOT named STREQUAL expected)
  message(FATAL_ERROR "${file} names [${named}], want [${expected}]")
endif()

file(GLOB dlls RELATIVE "${FOLDER}" "${FOLDER}/*.dll")
list(SORT dlls)
list(SORT named_dlls)
if(NOT dlls STREQUAL named_dlls)
  message(FATAL_ERROR "${FOLDER} holds the DLLs [${dlls}], ${file} names [${named_dlls}]")
endif()
if("SDL.dll" IN_LIST dlls AND NOT EXISTS "${FOLDER}/README-SDL.txt")
  message(FATAL_ERROR "SDL.dll goes without its README-SDL.txt")
endif()
message(STATUS "${file} names [${named}]")

# Release binaries are stripped: no symbol table, no debugging sections.
if(OBJDUMP)
  file(GLOB binaries "${FOLDER}/*.exe" "${FOLDER}/*.dll")
  foreach(binary IN LISTS binaries)
    execute_process(COMMAND "${OBJDUMP}" -h -t "${binary}" OUTPUT_VARIABLE headers
      RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "${OBJDUMP} cannot read ${binary}")
    endif()
    # A symbol is a line "[  0](sec 1)...".
    string(REGEX MATCH "\n\\[ *[0-9]+\\]\\(sec[^\n]*" symbol "${headers}")
    string(REGEX MATCH " \\.debug_[a-z_]+" debugging "${headers}")
    if(symbol OR debugging)
      get_filename_component(name "${binary}" NAME)
      message(FATAL_ERROR "${name} is not stripped:${debugging}${symbol}")
    endif()
  endforeach()
endif()
