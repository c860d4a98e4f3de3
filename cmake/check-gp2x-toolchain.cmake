# Before project(): a GP2X_TOOLCHAIN_PREFIX that is missing, or names no
# compiler, ends the configuration with one message that says what to set.
string(CONCAT gp2x_where
  "The GP2X's old-ABI compilers are the Open2x toolchain (GCC 4.1.1, in "
  "/opt/open2x/gcc-4.1.1-glibc-2.3.6, prefix bin/arm-open2x-linux-) and "
  "devkitGP2X (GCC 4.0.2, prefix $DEVKITGP2X/bin/arm-linux-). The README's "
  "\"A toolchain\" says where they come from and what they install. Then, "
  "for example:\n"
  "  GP2X_TOOLCHAIN_PREFIX=/opt/open2x/gcc-4.1.1-glibc-2.3.6/bin/arm-open2x-linux- "
  "cmake --preset handheld-device\n")
if(NOT GP2X_TOOLCHAIN_PREFIX)
  message(FATAL_ERROR "GP2X_TOOLCHAIN_PREFIX is not set: set it to your GP2X cross "
    "compiler's prefix, the path of its g++ without \"g++\".\n" "${gp2x_where}")
endif()
find_program(gp2x_prefix_compiler ${GP2X_TOOLCHAIN_PREFIX}g++ NO_CACHE)
if(NOT gp2x_prefix_compiler)
  get_filename_component(gp2x_prefix_dir "${GP2X_TOOLCHAIN_PREFIX}" DIRECTORY)
  set(gp2x_missing "there is no ${GP2X_TOOLCHAIN_PREFIX}g++")
  if(gp2x_prefix_dir AND NOT IS_DIRECTORY "${gp2x_prefix_dir}")
    set(gp2x_missing "its folder ${gp2x_prefix_dir} does not exist")
  elseif(NOT gp2x_prefix_dir)
    set(gp2x_missing "no ${GP2X_TOOLCHAIN_PREFIX}g++ is on PATH")
  endif()
  message(FATAL_ERROR "GP2X_TOOLCHAIN_PREFIX=${GP2X_TOOLCHAIN_PREFIX} names no "
    "compiler: ${gp2x_missing}.\n" "${gp2x_where}")
endif()
# The device build (the check on) needs an old-ABI compiler: the GP2X's Linux
# 2.4 cannot start EABI programs. Asked of the compiler itself: the target it
# names and whether it defines __ARM_EABI__. The emulation builds (the check
# off) use an EABI compiler on purpose.
if(NOT DEFINED GP2X_DEVICE_CHECK OR GP2X_DEVICE_CHECK)
  execute_process(COMMAND ${gp2x_prefix_compiler} -dumpmachine
    OUTPUT_VARIABLE gp2x_target OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  execute_process(COMMAND ${gp2x_prefix_compiler} -dM -E -x c++ -
    INPUT_FILE /dev/null OUTPUT_VARIABLE gp2x_macros ERROR_QUIET)
  set(gp2x_eabi "")
  if(gp2x_target MATCHES "eabi")
    list(APPEND gp2x_eabi "its target is ${gp2x_target}")
  endif()
  if(gp2x_macros MATCHES "#define __ARM_EABI__")
    list(APPEND gp2x_eabi "it defines __ARM_EABI__")
  endif()
  if(gp2x_eabi)
    list(JOIN gp2x_eabi " and " gp2x_eabi)
    message(FATAL_ERROR "GP2X_TOOLCHAIN_PREFIX=${GP2X_TOOLCHAIN_PREFIX} is an EABI "
      "compiler (${gp2x_eabi}): the GP2X's Linux 2.4 runs only old-ABI programs, "
      "so it cannot make GP2X programs. Use an old-ABI GP2X toolchain; an EABI "
      "compiler builds for emulation only (cmake --preset handheld-emu).\n" "${gp2x_where}")
  endif()
endif()
