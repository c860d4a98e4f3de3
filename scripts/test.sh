#!/usr/bin/env bash
# Builds everything and runs every test: the native programs on classic SDL
# 1.2 and on sdl12-compat (with Valgrind's memcheck too), the handheld's ARM
# builds (dynamic, and static as for the device) under qemu-arm, the device
# build and its check, the Windows build under Wine, the native programs
# once more built with sanitizers, and the font fuzzers. With CI=true
# (presets ci and ci-asan), compiler warnings are errors and no test may be
# skipped for want of sdl12-compat or a mount namespace.
#
# What does not depend on each other runs side by side, each job with its
# log in build/logs; at the end it prints how long each took.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/steps.sh
set -m # each job in a process group of its own
started=$(date +%s)

scripts/install-deps.sh test
rm -f build/logs/*.ended
options=() native=native asan=native-asan
if [[ "${CI:-}" == true ]]; then
  options+=(-DCMAKE_COMPILE_WARNING_AS_ERROR=ON)
  native=ci asan=ci-asan
fi
jobs=$(nproc)

# configure_build PRESET [OPTION...]: configures and builds one CMake tree.
configure_build() {
  local preset=$1
  shift
  cmake --preset "$preset" "$@" && cmake --build --preset "$preset" -j "$jobs"
}
arm_build() {
  configure_build "$1" "${options[@]}" && ctest --preset "$1"
}
native_tree() {
  configure_build "$native" \
    -DFIRSTTEST_ARM_BUILD="$PWD/build/handheld-emu" \
    -DFIRSTTEST_ARM_SYSROOT="$PWD/build/sysroot-armel" \
    -DFIRSTTEST_ARM_STATIC_BUILD="$PWD/build/handheld-emu-static" \
    -DFIRSTTEST_DEVICE_SYSROOT="$PWD/build/sysroot-device" \
    -DFIRSTTEST_WINDOWS_BUILD="$PWD/build/windows" \
    -DFIRSTTEST_WINDOWS_DLL_BUILD="$PWD/build/windows-dll" \
    -DFIRSTTEST_QEMU_PLUGIN_INCLUDE="$PWD/build/debian-src/qemu/include/qemu"
}

# Debian's sources once, for every build made from them, and qemu's plugin
# header for the benchmark's instruction counter.
job sources debian_sources libsdl1.2 freetype qemu=include/qemu/qemu-plugin.h
job armel-sysroot scripts/make-armel-sysroot.sh
job sanitized-build configure_build "$asan"
await sources
job fuzz-build scripts/build-fuzzer.sh
job windows-static bash -c 'scripts/make-windows-prefix.sh prefix && scripts/build-windows.sh'
job windows-dll bash -c 'scripts/make-windows-prefix.sh prefix-dll &&
  WINDOWS_PREFIX=$PWD/build/windows-deps/prefix-dll scripts/build-windows.sh build/windows-dll'
await armel-sysroot
job device-sysroot scripts/make-device-sysroot.sh
job arm-build arm_build handheld-emu
await device-sysroot
job arm-static-build arm_build handheld-emu-static
await arm-build arm-static-build windows-static windows-dll sanitized-build fuzz-build
# The native tree's tests take the other builds' programs, and their files.
job native-build native_tree
await native-build

echo "==> testing: classic SDL 1.2, sdl12-compat, ARM under qemu-arm, Windows under Wine"
# The sanitized programs' tests alongside, where there are cores enough for
# both (build/logs/sanitized-tests.log).
if ((jobs >= 8)); then
  job sanitized-tests ctest --preset "$asan" -j "$jobs"
fi
# The font fuzzers' inputs that once failed and their short campaign, on
# two cores (build/logs/fuzz-tests.log).
job fuzz-tests ctest --preset fuzz -j 2
native_started=$(date +%s)
ctest --preset "$native" -j "$jobs"
native_ended=$(date +%s)
if ((jobs < 8)); then
  job sanitized-tests ctest --preset "$asan" -j "$jobs"
fi
await sanitized-tests fuzz-tests
echo "    sanitized: $(grep -E "tests passed" build/logs/sanitized-tests.log)"
echo "    fuzzers: $(grep -E "tests passed" build/logs/fuzz-tests.log)"

echo "==> how long each part took"
job_times
printf '  %-28s %4d s\n' "native tests" $((native_ended - native_started)) \
  "all of scripts/test.sh" $(($(date +%s) - started))
