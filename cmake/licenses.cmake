# The notices of what an installed program or a package bundles: the font,
# and whatever the program has linked into it or beside it as DLLs. Each
# part's notice is taken from where the build found the part: the licence
# comment heading its own header, the licence files its prefix keeps in
# share/licenses/PART (as the prefix scripts and MSYS2 lay them out), the
# copyright file of the Debian package it came from, Debian's
# /usr/share/common-licenses, and last the fixed notices the project carries
# in package/notices for the parts a toolchain's folder keeps none of. What
# cannot be found is said at configure time and the rest is still packaged. Installing writes them all into
# LICENSES.txt beside the program (cmake/write-licenses.cmake).
#
# Included by the root CMakeLists.txt once the libraries are found.

set(notice_dir ${PROJECT_BINARY_DIR}/notices)
file(REMOVE_RECURSE ${notice_dir})
set(notice_parts "")
set(notice_missing "")

# The comment that opens a header: SDL's, SDL_ttf's and zlib's say there
# under which licence they stand.
function(leading_comment var header)
  set(${var} "" PARENT_SCOPE)
  if(EXISTS "${header}")
    file(READ "${header}" text LIMIT 8192)
    string(FIND "${text}" "*/" end)
    if(text MATCHES "^/\\*" AND end GREATER 2)
      math(EXPR length "${end} - 2")
      string(SUBSTRING "${text}" 2 ${length} comment)
      set(${var} "${comment}\n" PARENT_SCOPE)
    endif()
  endif()
endfunction()

# The root a header folder belongs to: PREFIX for PREFIX/include/SDL.
function(prefix_of var include_dir)
  get_filename_component(root "${include_dir}" DIRECTORY)
  if(NOT root MATCHES "/include$")
    set(root "${include_dir}")
  endif()
  get_filename_component(root "${root}" DIRECTORY)
  set(${var} "${root}" PARENT_SCOPE)
endfunction()

# add_notice(ID TITLE WHERE [DLL REGEX] [FOUND REGEX] [STATEMENT HEADER]
#            [CREDIT LINE] [TEXT CANDIDATE...]...)
# A part of the package: TITLE ("SDL 1.2.15"), WHERE it is in the package
# ("linked into firsttest"; for a DLL its file name is filled in). Its
# notice: the licence comment heading HEADER, a CREDIT line, and each TEXT
# group's first file that exists. A DLL part is written only when a DLL whose
# name matches REGEX is installed; a FOUND part (a piece of a library under
# a licence of its own) only when a string of the installed program or its
# DLLs matches REGEX: the binaries say what they hold.
function(add_notice id title where)
  string(STRIP "${title}" title)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "DLL;FOUND;STATEMENT;CREDIT" "")
  set(body "")
  if(arg_CREDIT)
    string(APPEND body "${arg_CREDIT}\n\n")
  endif()
  if(arg_STATEMENT)
    leading_comment(statement "${arg_STATEMENT}")
    string(APPEND body "${statement}")
  endif()
  # What is left are TEXT groups.
  set(groups "${arg_UNPARSED_ARGUMENTS}")
  set(group "")
  set(missing "")
  list(APPEND groups TEXT)
  foreach(item IN LISTS groups)
    if(item STREQUAL "TEXT")
      if(group)
        set(found "")
        foreach(candidate IN LISTS group)
          if(EXISTS "${candidate}" AND NOT IS_DIRECTORY "${candidate}")
            set(found "${candidate}")
            break()
          endif()
        endforeach()
        if(found)
          file(READ "${found}" text)
          if(body)
            string(APPEND body "\n")
          endif()
          string(APPEND body "${text}")
        else()
          list(GET group 0 first)
          get_filename_component(first "${first}" NAME)
          list(APPEND missing "${title}: ${first}")
        endif()
      endif()
      set(group "")
    else()
      list(APPEND group "${item}")
    endif()
  endforeach()
  if(NOT body)
    list(APPEND missing "${title}: any notice")
  endif()
  file(WRITE ${notice_dir}/${id}.txt "${body}")
  file(WRITE ${notice_dir}/${id}.part "${title}\n${where}\n")
  if(arg_DLL)
    file(APPEND ${notice_dir}/${id}.part "${arg_DLL}\n")
  endif()
  if(arg_FOUND)
    file(WRITE ${notice_dir}/${id}.found "${arg_FOUND}")
  endif()
  set(notice_parts ${notice_parts} ${id} PARENT_SCOPE)
  set(notice_missing ${notice_missing} ${missing} PARENT_SCOPE)
endfunction()

# Whether a library file is linked into the program: a static archive, not
# an import library.
function(linked_in var)
  set(${var} FALSE PARENT_SCOPE)
  foreach(library ${ARGN})
    if(library MATCHES "\\.a$" AND NOT library MATCHES "\\.dll\\.a$")
      set(${var} TRUE PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

set(lgpl /usr/share/common-licenses/LGPL-2.1)
set(carried ${PROJECT_SOURCE_DIR}/package/notices)
set(program_name firsttest-desktop)
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR MATCHES "^arm")
  set(program_name firsttest)
endif()

add_notice(10-firsttest "firsttest ${PROJECT_VERSION}" "the program"
  TEXT ${PROJECT_SOURCE_DIR}/LICENSE)

get_filename_component(font_folder "${FIRSTTEST_FONT}" DIRECTORY)
find_file(FIRSTTEST_FONT_NOTICE NAMES OFL.txt OFL-1.1.txt LICENSE LICENSE.txt copyright
  PATHS ${font_folder} /usr/share/doc/fonts-liberation2 /usr/share/doc/fonts-liberation
  DOC "The licence of the font installed as data/arial.ttf"
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
get_filename_component(font_name "${FIRSTTEST_FONT}" NAME_WE)
add_notice(20-font "${font_name}" "data/arial.ttf" TEXT ${FIRSTTEST_FONT_NOTICE})

# The libraries: linked in, as DLLs beside the program, or neither (a
# system's shared libraries, which the package does not hold).
prefix_of(sdl_root "${SDL_INCLUDE_DIR}")
prefix_of(ttf_root "${SDL_TTF_INCLUDE_DIRS}")
# A DLL part only where its prefix has such a DLL.
set(prefix_dlls "")
if(WIN32)
  file(GLOB prefix_dlls ${sdl_root}/bin/*.dll ${ttf_root}/bin/*.dll)
  string(TOLOWER "${prefix_dlls}" prefix_dlls)
endif()
function(dll_in_prefix var regex)
  set(${var} FALSE PARENT_SCOPE)
  foreach(dll IN LISTS prefix_dlls)
    get_filename_component(dll "${dll}" NAME)
    if(dll MATCHES "${regex}")
      set(${var} TRUE PARENT_SCOPE)
    endif()
  endforeach()
endfunction()
# placement(LINKED DLL-REGEX): how a part is in the package, as add_notice's
# WHERE and DLL arguments, in where_args.
macro(placement linked regex)
  if(${linked})
    set(where_args "linked into ${program_name}")
  else()
    set(where_args "beside the program" DLL "${regex}")
  endif()
endmacro()

linked_in(sdl_linked ${sdl_library})
dll_in_prefix(sdl_dll "^sdl\\.dll$")
placement(sdl_linked "^sdl\\.dll$")
# Where the SDL linked in came from, as its builder says (a toolchain's SDL
# may be patched, as Open2x's is): the prefix scripts write it down.
set(FIRSTTEST_SDL_SOURCE "" CACHE STRING
  "Where the source of the SDL that is linked in or shipped can be had, for LICENSES.txt")
if(NOT FIRSTTEST_SDL_SOURCE AND EXISTS ${sdl_root}/share/licenses/SDL/SOURCE)
  file(READ ${sdl_root}/share/licenses/SDL/SOURCE FIRSTTEST_SDL_SOURCE)
  string(STRIP "${FIRSTTEST_SDL_SOURCE}" FIRSTTEST_SDL_SOURCE)
endif()
if(sdl_linked OR sdl_dll)
  set(sdl_source "SDL's source: https://www.libsdl.org/")
  if(FIRSTTEST_SDL_SOURCE)
    string(APPEND sdl_source "\nThis build's SDL: ${FIRSTTEST_SDL_SOURCE}")
  else()
    string(APPEND sdl_source "\nThis build's SDL: its builder did not say which "
      "source it was built from.")
    list(APPEND notice_missing "SDL: the source it was built from (-DFIRSTTEST_SDL_SOURCE=...)")
  endif()
  if(WIN32)
    set(alternative "or build it against a prefix of SDL.dll and SDL_ttf.dll "
      "(WINDOWS_PREFIX=/path/to/prefix scripts/build-windows.sh), and that "
      "SDL.dll can be swapped for another.")
  else()
    set(alternative "or build it with -DGP2X_STATIC=OFF (and a toolchain whose "
      "glibc the device has), and it loads the device's shared SDL.")
  endif()
  set(relink "relink/relink.sh in the package links relink/main.o, the "
    "program's own code, again with your libSDL.a and the other libraries "
    "(LIBS=/path/to/lib sh relink/relink.sh), " ${alternative} " Passing the "
    "package on, give SDL's source with it, or a written offer to give it "
    "(LGPL 2.1, section 6).")
  string(CONCAT relink "To relink ${program_name} against another SDL: " ${relink})
  if(sdl_linked)
    set(sdl_credit "${sdl_source}\n${relink}")
  else()
    set(sdl_credit "${sdl_source}")
  endif()
  add_notice(30-sdl "SDL ${SDL_VERSION_STRING}" ${where_args}
    CREDIT "${sdl_credit}" STATEMENT ${SDL_INCLUDE_DIR}/SDL.h
    TEXT ${sdl_root}/share/licenses/SDL/COPYING ${lgpl})
  # Its software YUV code, where SDL's video drivers link it (one of its
  # messages says so).
  add_notice(31-sdl-yuv "SDL's YUV code" "in SDL"
    FOUND "^Can't use YUV data on non 16/24/32 bit surfaces$"
    TEXT ${sdl_root}/share/licenses/SDL/YUV-NOTICE ${carried}/sdl-yuv.txt)
endif()

linked_in(ttf_linked ${SDL_TTF_LIBRARIES})
dll_in_prefix(ttf_dll "^sdl_ttf\\.dll$")
placement(ttf_linked "^sdl_ttf\\.dll$")
if(ttf_linked OR ttf_dll)
  # SDL_ttf before 2.0.10 stands under the LGPL, as its header says.
  leading_comment(ttf_statement ${SDL_TTF_INCLUDE_DIRS}/SDL_ttf.h)
  set(ttf_lgpl "")
  if(ttf_statement MATCHES "General Public")
    set(ttf_lgpl TEXT ${ttf_root}/share/licenses/SDL_ttf/COPYING ${lgpl})
  endif()
  add_notice(40-sdl_ttf "SDL_ttf ${SDL_TTF_VERSION_STRING}" ${where_args}
    STATEMENT ${SDL_TTF_INCLUDE_DIRS}/SDL_ttf.h ${ttf_lgpl})
endif()

set(freetype_header "")
if(FREETYPE_INCLUDE_DIR_freetype2)
  set(freetype_header ${FREETYPE_INCLUDE_DIR_freetype2}/freetype/freetype.h)
elseif(EXISTS ${ttf_root}/include/freetype2/freetype/freetype.h)
  set(freetype_header ${ttf_root}/include/freetype2/freetype/freetype.h)
endif()
set(freetype_linked FALSE)
if(TARGET Freetype::Freetype)
  linked_in(freetype_linked ${FREETYPE_LIBRARY})
endif()
dll_in_prefix(freetype_dll "freetype.*\\.dll$")
placement(freetype_linked "freetype.*\\.dll$")
if(freetype_linked OR freetype_dll)
  # The FreeType licence asks for this line, with its release's year.
  set(year "")
  if(EXISTS "${freetype_header}")
    file(STRINGS "${freetype_header}" copyright REGEX "Copyright" LIMIT_COUNT 1)
    string(REGEX MATCH "([0-9][0-9][0-9][0-9]) by" year "${copyright}")
    set(year "${CMAKE_MATCH_1}")
  endif()
  if(NOT year)
    list(APPEND notice_missing "FreeType: the year of its credit line (freetype/freetype.h)")
    set(year "<year>")
  endif()
  set(freetype_version "${FREETYPE_VERSION_STRING}")
  if(NOT freetype_version AND EXISTS "${freetype_header}")
    file(STRINGS "${freetype_header}" defines REGEX "#define FREETYPE_(MAJOR|MINOR|PATCH) ")
    string(REGEX REPLACE "[^;]*FREETYPE_[A-Z]+ +([0-9]+)[^;]*" "\\1" freetype_version "${defines}")
    string(REPLACE ";" "." freetype_version "${freetype_version}")
  endif()
  get_filename_component(freetype_root "${freetype_header}" DIRECTORY)
  get_filename_component(freetype_root "${freetype_root}/../../.." ABSOLUTE)
  add_notice(50-freetype "FreeType ${freetype_version}" ${where_args}
    CREDIT "Portions of this software are copyright © ${year} The FreeType Project (www.freetype.org).  All rights reserved."
    TEXT ${freetype_root}/share/licenses/FreeType/FTL.TXT
      ${freetype_root}/share/doc/libfreetype6/copyright
      ${freetype_root}/share/doc/libfreetype-dev/copyright ${carried}/freetype-FTL.TXT)
  # Its drivers under licences of their own, where FreeType was built with
  # them (their font formats' names say so), and the copy of zlib it carries
  # where it was built without the system's.
  add_notice(51-freetype-bdf "FreeType's BDF driver" "in FreeType" FOUND "^STARTFONT$"
    TEXT ${freetype_root}/share/licenses/FreeType/BDF-README ${carried}/freetype-bdf-licence.txt)
  add_notice(52-freetype-pcf "FreeType's PCF driver" "in FreeType" FOUND "^PCF$"
    TEXT ${freetype_root}/share/licenses/FreeType/PCF-README ${carried}/freetype-pcf-licence.txt)
  set(freetype_zlib TRUE)
endif()

# zlib, where a static FreeType needs it.
set(zlib_linked FALSE)
if(freetype_linked)
  get_target_property(freetype_needs Freetype::Freetype INTERFACE_LINK_LIBRARIES)
  if("z" IN_LIST freetype_needs OR "-lz" IN_LIST freetype_needs)
    set(zlib_linked TRUE)
  endif()
endif()
dll_in_prefix(zlib_dll "^(zlib1|libz.*)\\.dll$")
placement(zlib_linked "^(zlib1|libz.*)\\.dll$")
find_path(FIRSTTEST_ZLIB_INCLUDE_DIR zlib.h DOC "Where zlib.h is, for zlib's licence")
if(zlib_linked OR zlib_dll)
  add_notice(60-zlib "zlib" ${where_args}
    STATEMENT ${FIRSTTEST_ZLIB_INCLUDE_DIR}/zlib.h)
elseif(freetype_zlib)
  set(zlib_header ${FIRSTTEST_ZLIB_INCLUDE_DIR}/zlib.h)
  if(EXISTS ${freetype_root}/share/licenses/FreeType/zlib.h)
    set(zlib_header ${freetype_root}/share/licenses/FreeType/zlib.h)
  endif()
  add_notice(61-zlib-in-freetype "zlib" "in FreeType" FOUND "inflate [0-9.]+ Copyright"
    STATEMENT ${zlib_header})
endif()

# compiler_library(LIBRARY FILE-VAR COPYRIGHT-VAR): where the compiler finds
# LIBRARY (libc.a, say), its real path, and the copyright file of the Debian
# package that holds it ("" elsewhere).
function(compiler_library library file_var copyright_var)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${library}
    OUTPUT_VARIABLE file OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(copyright "")
  find_program(DPKG_QUERY dpkg-query)
  if(DPKG_QUERY AND EXISTS "${file}")
    file(REAL_PATH "${file}" file)
    execute_process(COMMAND ${DPKG_QUERY} -S "${file}"
      OUTPUT_VARIABLE owner ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    string(REGEX REPLACE ":.*" "" owner "${owner}")
    if(owner)
      set(copyright /usr/share/doc/${owner}/copyright)
    endif()
  endif()
  set(${file_var} "${file}" PARENT_SCOPE)
  set(${copyright_var} "${copyright}" PARENT_SCOPE)
endfunction()

# A static Linux program has the C library linked in too.
if(GP2X_STATIC AND NOT WIN32)
  compiler_library(libc.a libc libc_copyright)
  get_filename_component(libc_root "${libc}/../.." ABSOLUTE)
  # The version linked in, as the library itself says it (a distribution's
  # copyright file may name an older one).
  set(libc_version "")
  if(EXISTS "${libc}")
    file(STRINGS "${libc}" libc_banner LIMIT_COUNT 1
      REGEX "GNU C Library .*release version [0-9][0-9.]*[0-9]")
    if(libc_banner MATCHES "GNU C Library .*release version [0-9][0-9.]*[0-9]")
      set(libc_version "The version linked in: ${CMAKE_MATCH_0}.\n")
    endif()
  endif()
  add_notice(70-glibc "the GNU C Library" "linked into ${program_name}"
    CREDIT "${libc_version}Its source: https://www.gnu.org/software/libc/"
    TEXT ${libc_copyright} ${libc_root}/share/licenses/glibc/COPYRIGHT
      ${carried}/glibc-LICENSES
    TEXT ${libc_root}/share/licenses/glibc/COPYING.LIB ${lgpl})
endif()

# MinGW-w64's runtime, which MinGW-w64 links into every Windows program: its
# start-up code, and printf's formatting and gdtoa, where the program
# formats numbers. Its notice is the copyright file of the Debian package
# that holds it.
if(WIN32)
  compiler_library(libmingw32.a mingw_runtime mingw_copyright)
  get_filename_component(mingw_root "${mingw_runtime}/../.." ABSOLUTE)
  add_notice(80-mingw "MinGW-w64's runtime" "linked into ${program_name}"
    FOUND "^Mingw-w64 runtime failure"
    TEXT ${mingw_copyright} ${mingw_root}/share/licenses/mingw-w64-crt/COPYING)
endif()

foreach(missing IN LISTS notice_missing)
  message(WARNING "firsttest: no notice found for ${missing}; LICENSES.txt goes without it")
endforeach()

# install_notices(FOLDER): LICENSES.txt into FOLDER of the installation,
# after the program and its DLLs.
function(install_notices folder)
  install(CODE "set(notice_dir \"${notice_dir}\")
    set(notice_parts \"${notice_parts}\")
    set(notices_folder \"${folder}\")")
  install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/write-licenses.cmake)
endfunction()
