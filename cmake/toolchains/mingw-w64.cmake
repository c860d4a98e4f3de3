# Windows, with MinGW-w64's cross compiler (Debian: g++-mingw-w64-x86-64).
#
#   MINGW_TRIPLET     the compiler's target, x86_64-w64-mingw32 by default
#   WINDOWS_PREFIX    where the Windows SDL 1.2 and SDL_ttf 2.0 (include/SDL,
#                     lib) are, for example an MSYS2 or official SDK folder
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_TRIPLET "x86_64-w64-mingw32" CACHE STRING "MinGW-w64 target")
set(WINDOWS_PREFIX "" CACHE PATH "Prefix of the Windows SDL and SDL_ttf")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MINGW_TRIPLET WINDOWS_PREFIX)

set(CMAKE_C_COMPILER ${MINGW_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLET}-g++)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLET}-windres)

# Searched below these only; a hint such as SDLDIR would be re-rooted here
# and missed, so the prefix itself is a root.
set(CMAKE_FIND_ROOT_PATH ${WINDOWS_PREFIX} /usr/${MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config files of the prefix's libraries, never the host's.
set(ENV{PKG_CONFIG_LIBDIR} "${WINDOWS_PREFIX}/lib/pkgconfig")

# One .exe that needs only Windows' own DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
