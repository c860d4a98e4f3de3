#!/usr/bin/env bash
# Makes a sysroot laid out like the GP2X toolchains' own (include/SDL and lib
# below one folder) with static ARMv4T libraries: SDL 1.2.15 and FreeType
# built from Debian's sources with the drivers a device build has
# (framebuffer and dummy video, OSS and dummy audio; no X11 or PulseAudio),
# and Debian's armel static SDL_ttf 2.0. The static handheld build links
# against it and runs under qemu-arm. Kept in build/sysroot-device.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/steps.sh

sysroot=$PWD/build/sysroot-device
work=$PWD/build/sysroot-device-work
log=$work/build.log
host=arm-linux-gnueabi
if [[ -f "$sysroot/.complete" ]]; then
  echo "==> device-like sysroot: $sysroot (cached)"
  exit 0
fi

scripts/make-armel-sysroot.sh
debian_sources libsdl1.2 freetype
rm -rf "$sysroot" "$work"
mkdir -p "$sysroot" "$work"
export CFLAGS="-O2 -march=armv4t -mtune=arm920t"

build_source "$log" libsdl1.2 "SDL 1.2 for the device's drivers" "$work" \
  --host=$host --prefix="$sysroot" --enable-static --disable-shared \
  --enable-video-fbcon --enable-video-dummy --enable-oss --enable-dummyaudio \
  --disable-video-x11 --disable-dga --disable-video-directfb --disable-video-svga \
  --disable-video-opengl --disable-video-aalib --disable-video-caca \
  --disable-alsa --disable-pulseaudio --disable-esd --disable-arts --disable-nas \
  --disable-diskaudio --disable-input-tslib --disable-pth --disable-loadso \
  --disable-rpath
build_source "$log" freetype FreeType "$work" \
  --host=$host --prefix="$sysroot" --enable-static --disable-shared \
  --without-zlib --without-bzip2 --without-png --without-harfbuzz --without-brotli \
  --enable-freetype-config

# Debian's static SDL_ttf 2.0.11 (ARMv5TE, as all of Debian's armel).
armel=build/sysroot-armel/usr
cp "$armel/include/SDL/SDL_ttf.h" "$sysroot/include/SDL/"
cp "$armel/lib/$host/libSDL_ttf.a" "$sysroot/lib/"
rm -rf "$work"
touch "$sysroot/.complete"
echo "==> device-like sysroot: $sysroot"
