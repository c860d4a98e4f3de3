#!/usr/bin/env bash
# Installs the Debian packages that are missing for a step:
#   build    compilers, CMake, SDL 1.2, SDL_ttf 2.0, the font, GoogleTest, Xlib,
#            FreeType (the tests make fonts of their own)
#   run      build, plus Xvfb (with xauth), xdotool and ImageMagick, for a run
#            without a display
#   run-arm  run, plus the ARM cross compiler and qemu-arm
#   bench    build, plus the ARM cross compiler and qemu-arm
#   windows  build, plus MinGW-w64 and what builds Debian's source packages
#   fuzz     build, plus clang with libFuzzer, fontTools, bdftopcf and DejaVu,
#            for the font fuzzers and their seeds
#   libraries  MinGW-w64, clang's sanitizer runtime, zlib, Brotli and SDL 1.2,
#            and what builds Debian's source packages: what the Windows
#            prefixes and the fuzzers' instrumented FreeType and SDL_ttf are
#            built with (no build packages)
#   builds   windows and fuzz, plus the ARM cross compiler and sdl12-compat:
#            what scripts/test.sh's builds need
#   test     builds, plus what the tests use: Xvfb, xdotool, ImageMagick,
#            qemu-arm, Wine, Valgrind and busybox (a GP2X firmware's shell)
# Needs root for apt-get; uses sudo when not root. Shows apt's progress a
# line a tenth; apt's own output goes to build/logs/install-deps.log.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake g++ make pkg-config libsdl1.2-dev libsdl-ttf2.0-dev
  fonts-liberation2 libgtest-dev libx11-dev libfreetype-dev)
windows=(g++-mingw-w64-x86-64 dpkg-dev make)
fuzz=(clang libclang-rt-14-dev python3-fonttools python3-munkres fonts-dejavu-core dpkg-dev zlib1g-dev
  libbrotli-dev xfonts-utils)
case "${1:-build}" in
build) ;;
libraries) packages=(g++ "${windows[@]}" clang libclang-rt-14-dev zlib1g-dev libbrotli-dev libsdl1.2-dev) ;;
run) packages+=(xvfb xauth xdotool imagemagick) ;;
run-arm) packages+=(xvfb xauth xdotool imagemagick g++-arm-linux-gnueabi qemu-user) ;;
bench) packages+=(g++-arm-linux-gnueabi qemu-user valgrind dpkg-dev xz-utils python3-fonttools time) ;;
windows) packages+=("${windows[@]}") ;;
fuzz) packages+=("${fuzz[@]}") ;;
builds | test)
  packages+=("${windows[@]}" "${fuzz[@]}" g++-arm-linux-gnueabi libsdl1.2-compat)
  if [[ $1 == test ]]; then
    packages+=(xvfb xdotool imagemagick busybox qemu-user wine wine64 valgrind)
  fi
  ;;
*)
  echo "usage: $0 [build|run|run-arm|bench|windows|fuzz|libraries|builds|test]" >&2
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
mkdir -p build/logs
log=build/logs/install-deps.log
# apt's status lines (APT::Status-Fd) say how far it is: a line a tenth.
progress() {
  local shown=-1 kind package percent what
  while IFS=: read -r kind package percent what; do
    percent=${percent%.*}
    if [[ $kind == pmstatus && $percent =~ ^[0-9]+$ ]] && ((percent / 10 > shown)); then
      shown=$((percent / 10))
      echo "    apt: $percent% ($what)"
    fi
  done
}
if ! { "${sudo[@]}" apt-get update -qq >&4 2>&4 &&
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends \
    -o APT::Status-Fd=3 "${missing[@]}" 3>&1 >&4 2>&4 | progress; } 4>>"$log"; then
  echo "error: apt-get failed; the end of $log:" >&2
  tail -n 20 "$log" >&2
  exit 1
fi
echo "==> installed: ${missing[*]}"
