# The GP2X: an ARM920T (ARMv4T) running Linux 2.4, which runs only old-ABI
# programs. Its compilers are the Open2x toolchain (GCC 4.1.1 or 4.0.2,
# prefix arm-open2x-linux-) and devkitGP2X (GCC 4.0.2, prefix arm-linux-).
#
#   GP2X_TOOLCHAIN_PREFIX     the cross compiler's prefix, a path or a name
#                             on PATH, for example
#                             /opt/open2x/gcc-4.1.1-glibc-2.3.6/bin/arm-open2x-linux-
#   GP2X_SYSROOT              where the target's SDL and SDL_ttf are (include/SDL
#                             and lib below it, or below usr/), if not in the
#                             toolchain's own folder (the one above its bin/)
#   GP2X_LIBRARY_ARCHITECTURE multiarch folder of a Debian-style sysroot
#                             (arm-linux-gnueabi), empty for the device's own
#   GP2X_STATIC               link SDL, SDL_ttf and FreeType statically (ON):
#                             firmware versions ship different libraries
#   GP2X_DEVICE_CHECK         after linking, refuse a program the GP2X could
#                             not run (ON): scripts/check-device-binary.sh
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(GP2X_TOOLCHAIN_PREFIX "" CACHE STRING "Cross compiler prefix")
set(GP2X_SYSROOT "" CACHE PATH "Root of the target's SDL and SDL_ttf")
set(GP2X_LIBRARY_ARCHITECTURE "" CACHE STRING "Multiarch library folder in the sysroot")
set(GP2X_STATIC ON CACHE BOOL "Link the libraries statically")
set(GP2X_DEVICE_CHECK ON CACHE BOOL "Check that the GP2X can run the linked program")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES
  GP2X_TOOLCHAIN_PREFIX GP2X_SYSROOT GP2X_LIBRARY_ARCHITECTURE GP2X_STATIC)

if(NOT GP2X_TOOLCHAIN_PREFIX)
  message(FATAL_ERROR
    "Set GP2X_TOOLCHAIN_PREFIX to your GP2X cross compiler's prefix, for example\n"
    "  GP2X_TOOLCHAIN_PREFIX=/opt/open2x/gcc-4.1.1-glibc-2.3.6/bin/arm-open2x-linux- "
    "cmake --preset handheld-device")
endif()
set(CMAKE_C_COMPILER ${GP2X_TOOLCHAIN_PREFIX}gcc)
set(CMAKE_CXX_COMPILER ${GP2X_TOOLCHAIN_PREFIX}g++)
set(CMAKE_C_FLAGS_INIT "-march=armv4t -mtune=arm920t")
set(CMAKE_CXX_FLAGS_INIT "-march=armv4t -mtune=arm920t")
if(GP2X_LIBRARY_ARCHITECTURE)
  set(CMAKE_LIBRARY_ARCHITECTURE ${GP2X_LIBRARY_ARCHITECTURE})
endif()
if(GP2X_STATIC)
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
endif()

# The toolchains keep SDL in their own folder: include/SDL and lib beside bin/.
find_program(gp2x_compiler ${GP2X_TOOLCHAIN_PREFIX}g++ NO_CACHE)
set(gp2x_roots ${GP2X_SYSROOT})
if(gp2x_compiler)
  get_filename_component(gp2x_bin "${gp2x_compiler}" DIRECTORY)
  get_filename_component(gp2x_root "${gp2x_bin}" DIRECTORY)
  list(APPEND gp2x_roots ${gp2x_root})
endif()

# Find the target's libraries and headers below those roots only, programs
# on the host.
set(CMAKE_FIND_ROOT_PATH ${gp2x_roots})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config files of the target's libraries (what a static library needs in
# turn), never the host's.
set(gp2x_pkgconfig "")
foreach(root ${gp2x_roots})
  foreach(folder lib usr/lib usr/lib/${GP2X_LIBRARY_ARCHITECTURE})
    list(APPEND gp2x_pkgconfig ${root}/${folder}/pkgconfig)
  endforeach()
endforeach()
list(JOIN gp2x_pkgconfig ":" gp2x_pkgconfig)
set(ENV{PKG_CONFIG_LIBDIR} "${gp2x_pkgconfig}")

# SDL's own dependencies (X11, ALSA, PulseAudio, ...) are linked through it:
# the linker has to find them in the sysroot, not on the host.
if(GP2X_SYSROOT)
  foreach(folder lib usr/lib lib/${GP2X_LIBRARY_ARCHITECTURE}
          usr/lib/${GP2X_LIBRARY_ARCHITECTURE}
          usr/lib/${GP2X_LIBRARY_ARCHITECTURE}/pulseaudio usr/lib/pulseaudio)
    if(IS_DIRECTORY ${GP2X_SYSROOT}/${folder})
      string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -Wl,-rpath-link,${GP2X_SYSROOT}/${folder}")
      string(APPEND CMAKE_SHARED_LINKER_FLAGS_INIT " -Wl,-rpath-link,${GP2X_SYSROOT}/${folder}")
    endif()
  endforeach()
endif()
