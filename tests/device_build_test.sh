#!/usr/bin/env bash
# The device build as a GP2X owner runs it (cmake --preset handheld-device),
# with a compiler that calls itself an old-ABI GCC 4.1: Debian's
# arm-linux-gnueabi-g++ behind a wrapper, since no old-ABI compiler can be
# had here. CMake must take it for GCC 4.1.1 and build the module as C++98,
# link firsttest statically, and then refuse it: this compiler's programs
# are EABI and its C library ARMv5TE, so the GP2X could not run it; and
# cpack must then say there is nothing to package. The build makes no
# desktop program. Configuring stops with one message naming the fault for
# Debian's compiler as it is (EABI, as it says of itself) and for the
# wrapper with no libraries beside it (where SDL was looked for). Where the
# toolchain's folder holds no licence files, the notices are the project's
# own and none is empty.
# Usage: device_build_test.sh SOURCE-DIR WORK-DIR SYSROOT
set -euo pipefail
source=$1 work=$2 sysroot=$3

fail() {
  echo "FAIL: $1" >&2
  [[ -f ${2:-} ]] && cat "$2" >&2
  exit 1
}
# says LOG TEXT: whether CMake's output says TEXT, however it folded it.
says() {
  tr '\n' ' ' <"$1" | tr -s ' ' | grep -qF "$2"
}

rm -rf "$work"
mkdir -p "$work/bin"
# What an old-ABI compiler says of itself: its target, and no __ARM_EABI__;
# and, as a toolchain's own folder, a C library no Debian package holds.
mkdir -p "$work/lib"
cp "$(arm-linux-gnueabi-gcc -print-file-name=libc.a)" "$work/lib/libc.a"
for tool in gcc g++; do
  cat >"$work/bin/arm-gcc41-linux-$tool" <<EOF
#!/bin/sh
case " \$* " in
*" -dumpmachine "*) echo arm-gcc41-linux; exit 0 ;;
*" -print-file-name=libc.a "*) echo $work/lib/libc.a; exit 0 ;;
*" -dM "*) arm-linux-gnueabi-$tool "\$@" | grep -v __ARM_EABI__; exit 0 ;;
esac
exec arm-linux-gnueabi-$tool -U__GNUC__ -D__GNUC__=4 -U__GNUC_MINOR__ -D__GNUC_MINOR__=1 \
  -U__GNUC_PATCHLEVEL__ -D__GNUC_PATCHLEVEL__=1 "\$@"
EOF
  chmod +x "$work/bin/arm-gcc41-linux-$tool"
done
for tool in ar ranlib nm objdump readelf strip; do
  ln -s "$(command -v arm-linux-gnueabi-$tool)" "$work/bin/arm-gcc41-linux-$tool"
done

cd "$source"
# configure_refused NAME SAID PREFIX: the preset stops, saying so once.
configure_refused() {
  local log=$work/configure-${1// /-}.log
  if GP2X_TOOLCHAIN_PREFIX=$3 GP2X_SYSROOT= \
    cmake --preset handheld-device -B "$work/build-${1// /-}" >"$log" 2>&1; then
    fail "the preset configured with $1" "$log"
  fi
  says "$log" "$2" ||
    fail "with $1 configuring does not say \"$2\"" "$log"
  (($(grep -c "CMake Error" "$log") == 1)) || fail "with $1 configuring says more than one thing" "$log"
}
configure_refused "an EABI compiler" \
  "GP2X_TOOLCHAIN_PREFIX=arm-linux-gnueabi- is an EABI compiler (its target is arm-linux-gnueabi and it defines __ARM_EABI__)" \
  arm-linux-gnueabi-
configure_refused "no libraries beside the toolchain" \
  "SDL 1.2 for the GP2X is missing: no include/SDL/SDL.h with a libSDL. Looked in $work, and in usr/ below each" \
  "$work/bin/arm-gcc41-linux-"

# The libraries as a toolchain's folder has them: no licence files.
mkdir -p "$work/sysroot"
for entry in "$sysroot"/*; do
  [[ $(basename "$entry") == share ]] || ln -s "$entry" "$work/sysroot/"
done
said_source="the test's sysroot, from Debian's libsdl1.2 source"
GP2X_TOOLCHAIN_PREFIX=$work/bin/arm-gcc41-linux- GP2X_SYSROOT=$work/sysroot \
  cmake --preset handheld-device -B "$work/build" -DFIRSTTEST_SDL_SOURCE="$said_source" \
  >"$work/configure.log" 2>&1 || fail "the preset does not configure" "$work/configure.log"
! grep -q "no notice found" "$work/configure.log" ||
  fail "a notice is missing where the toolchain's folder holds none" "$work/configure.log"
for notice in "$work"/build/notices/*.txt; do
  [[ -s $notice ]] || fail "$(basename "$notice") is empty"
done
grep -qF "This build's SDL: $said_source" "$work/build/notices/30-sdl.txt" ||
  fail "the notices do not say which source SDL came from" "$work/build/notices/30-sdl.txt"
grep -q "The CXX compiler identification is GNU 4.1.1" "$work/configure.log" ||
  fail "CMake did not take the compiler for GCC 4.1.1" "$work/configure.log"

cmake --build "$work/build" --target main -- VERBOSE=1 >"$work/main.log" 2>&1 ||
  fail "main does not build" "$work/main.log"
grep -q -- "-std=c++98 " "$work/main.log" || fail "main is not built as C++98" "$work/main.log"

if cmake --build "$work/build" --target firsttest >"$work/firsttest.log" 2>&1; then
  fail "the device build accepted an EABI, ARMv5TE program" "$work/firsttest.log"
fi
grep -q "Linking CXX executable firsttest" "$work/firsttest.log" ||
  fail "firsttest was not linked" "$work/firsttest.log"
grep -q -- "-static" "$work/build/CMakeFiles/firsttest.dir/link.txt" ||
  fail "firsttest is not linked statically" "$work/build/CMakeFiles/firsttest.dir/link.txt"
for said in "the GP2X cannot run this" "EABI version 5" "instructions newer than the ARM920T's ARMv4T"; do
  grep -qF "$said" "$work/firsttest.log" || fail "the refusal does not say \"$said\"" "$work/firsttest.log"
done
# Open2x's kind of FreeType names zlib only among its pkg-config file's Libs.
grep -q -- " -lz " "$work/build/CMakeFiles/firsttest.dir/link.txt" ||
  fail "firsttest is not linked with the -lz the sysroot's FreeType needs" "$work/build/CMakeFiles/firsttest.dir/link.txt"
! grep -q "loader" "$work/firsttest.log" || fail "a static program needs no loader" "$work/firsttest.log"
[[ ! -e $work/build/firsttest ]] || fail "the refused program was left to be copied"
if (cd "$work/build" && cpack) >"$work/cpack.log" 2>&1; then
  fail "cpack packaged a refused program" "$work/cpack.log"
fi
says "$work/cpack.log" "There is no accepted $work/build/firsttest to package" ||
  fail "cpack does not say there is no accepted program" "$work/cpack.log"
! cmake --build "$work/build" --target help | grep -q firsttest-desktop ||
  fail "the device build makes a desktop program"
echo "the device build refused an EABI compiler and a toolchain without SDL, configured with GCC 4.1.1, built main as C++98, linked firsttest statically with FreeType's zlib, refused it and packaged nothing, as it should"
