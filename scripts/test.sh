#!/usr/bin/env bash
# Builds everything and runs every test: the native programs on classic SDL
# 1.2 and on sdl12-compat (with Valgrind's memcheck too), the handheld's ARM
# builds (dynamic, and static as for the device) under qemu-arm, the device
# build and its check, the Windows build under Wine, and the native programs
# once more built with sanitizers. With CI=true (presets ci and ci-asan),
# compiler warnings are errors and no test may be skipped for want of
# sdl12-compat or a mount namespace.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test
scripts/make-armel-sysroot.sh
scripts/make-device-sysroot.sh
scripts/build-windows.sh
WINDOWS_PREFIX=$PWD/build/windows-deps/prefix-dll scripts/build-windows.sh build/windows-dll
# CI's presets turn warnings into errors and skip nothing for want of
# sdl12-compat or a mount namespace.
options=() native=native asan=native-asan
if [[ "${CI:-}" == true ]]; then
  options+=(-DCMAKE_COMPILE_WARNING_AS_ERROR=ON)
  native=ci asan=ci-asan
fi
jobs=$(nproc)

echo "==> building build/handheld-emu (ARM)"
cmake --preset handheld-emu "${options[@]}" >/dev/null
cmake --build --preset handheld-emu -j "$jobs"
echo "==> testing the ARM build's files and its device package"
ctest --preset handheld-emu

echo "==> building build/handheld-emu-static (ARM, static as for the device)"
cmake --preset handheld-emu-static "${options[@]}" >/dev/null
cmake --build --preset handheld-emu-static -j "$jobs"
ctest --preset handheld-emu-static

echo "==> building build/native"
cmake --preset "$native" \
  -DFIRSTTEST_ARM_BUILD="$PWD/build/handheld-emu" \
  -DFIRSTTEST_ARM_SYSROOT="$PWD/build/sysroot-armel" \
  -DFIRSTTEST_ARM_STATIC_BUILD="$PWD/build/handheld-emu-static" \
  -DFIRSTTEST_DEVICE_SYSROOT="$PWD/build/sysroot-device" \
  -DFIRSTTEST_WINDOWS_BUILD="$PWD/build/windows" \
  -DFIRSTTEST_WINDOWS_DLL_BUILD="$PWD/build/windows-dll" >/dev/null
cmake --build --preset "$native" -j "$jobs"
echo "==> testing: classic SDL 1.2, sdl12-compat, ARM under qemu-arm, Windows under Wine"
ctest --preset "$native" -j "$jobs"

echo "==> building build/native-asan (AddressSanitizer, UndefinedBehaviorSanitizer)"
cmake --preset "$asan" >/dev/null
cmake --build --preset "$asan" -j "$jobs"
echo "==> testing the sanitized programs"
ctest --preset "$asan" -j "$jobs"
