# Before project(): a GP2X_TOOLCHAIN_PREFIX that is missing, or names no
# compiler, ends the configuration with one message that says what to set.
string(CONCAT gp2x_where
  "The GP2X's old-ABI compilers are the Open2x toolchain (GCC 4.1.1, in "
  "/opt/open2x/gcc-4.1.1-glibc-2.3.6, prefix bin/arm-open2x-linux-) and "
  "devkitGP2X (GCC 4.0.2, prefix $DEVKITGP2X/bin/arm-linux-). The README's "
  "device section says where they come from and what they install. Then, "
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
