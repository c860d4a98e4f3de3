#!/usr/bin/env bash
# Installs the Debian packages that are missing for a step:
#   build    compilers, CMake, SDL 1.2, SDL_ttf 2.0, the font, GoogleTest, Xlib,
#            FreeType (the tests make fonts of their own)
#   run      build, plus Xvfb (with xauth), xdotool and ImageMagick, for a run
#            without a display
#   run-arm  run, plus the ARM cross compiler and qemu-arm
#   bench    build, plus the ARM cross compiler and qemu-arm
#   windows  build, plus MinGW-w64 and what builds Debian's source packages
#   fuzz     build, plus clang with libFuzzer, fontTools and DejaVu, for the
#            font fuzzers and their seeds
#   test     windows and fuzz, plus what the tests use: Xvfb, xdotool, ImageMagick,
#            sdl12-compat, the ARM cross compiler, qemu-arm, Wine,
#            Valgrind and busybox (a GP2X firmware's shell)
# Needs root for apt-get; uses sudo when not root.
set -euo pipefail

packages=(cmake g++ make pkg-config libsdl1.2-dev libsdl-ttf2.0-dev
  fonts-liberation2 libgtest-dev libx11-dev libfreetype-dev)
windows=(g++-mingw-w64-x86-64 dpkg-dev make)
fuzz=(clang libclang-rt-14-dev python3-fonttools fonts-dejavu-core dpkg-dev zlib1g-dev)
case "${1:-build}" in
build) ;;
run) packages+=(xvfb xauth xdotool imagemagick) ;;
run-arm) packages+=(xvfb xauth xdotool imagemagick g++-arm-linux-gnueabi qemu-user) ;;
bench) packages+=(g++-arm-linux-gnueabi qemu-user valgrind dpkg-dev xz-utils) ;;
windows) packages+=("${windows[@]}") ;;
fuzz) packages+=("${fuzz[@]}") ;;
test) packages+=("${windows[@]}" "${fuzz[@]}" xvfb xdotool imagemagick libsdl1.2-compat busybox
  g++-arm-linux-gnueabi qemu-user wine wine64 valgrind) ;;
*)
  echo "usage: $0 [build|run|run-arm|bench|windows|fuzz|test]" >&2
  exit 2
  ;;
esac

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
if ((${#missing[@]} == 0)); then
  echo "==> Debian packages: all there"
  exit 0
fi

sudo=()
if ((EUID != 0)); then
  sudo=(sudo)
fi
echo "==> installing Debian packages: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
