# The GP2X: an ARM920T (ARMv4T) running Linux.
#
#   GP2X_TOOLCHAIN_PREFIX     the cross compiler's prefix, for example
#                             /opt/open2x/gcc-4.1.1-glibc-2.3.6/bin/arm-open2x-linux-
#   GP2X_SYSROOT              where the target's SDL and SDL_ttf live
#                             (include/SDL and lib below it, or below usr/)
#   GP2X_LIBRARY_ARCHITECTURE multiarch folder of a Debian-style sysroot
#                             (arm-linux-gnueabi), empty for the device's own
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(GP2X_TOOLCHAIN_PREFIX "arm-linux-gnueabi-" CACHE STRING "Cross compiler prefix")
set(GP2X_SYSROOT "" CACHE PATH "Root of the target's SDL and SDL_ttf")
set(GP2X_LIBRARY_ARCHITECTURE "" CACHE STRING "Multiarch library folder in the sysroot")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES
  GP2X_TOOLCHAIN_PREFIX GP2X_SYSROOT GP2X_LIBRARY_ARCHITECTURE)

set(CMAKE_C_COMPILER ${GP2X_TOOLCHAIN_PREFIX}gcc)
set(CMAKE_CXX_COMPILER ${GP2X_TOOLCHAIN_PREFIX}g++)
set(CMAKE_C_FLAGS_INIT "-march=armv4t -mtune=arm920t")
set(CMAKE_CXX_FLAGS_INIT "-march=armv4t -mtune=arm920t")
if(GP2X_LIBRARY_ARCHITECTURE)
  set(CMAKE_LIBRARY_ARCHITECTURE ${GP2X_LIBRARY_ARCHITECTURE})
endif()

# Find the target's libraries and headers in the sysroot only, programs on
# the host.
set(CMAKE_FIND_ROOT_PATH ${GP2X_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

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
