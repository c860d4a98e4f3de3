#!/usr/bin/env bash
# Makes a sysroot laid out like the GP2X toolchains' own (include/SDL and lib
# below one folder) with static ARMv4T libraries: SDL 1.2.15 and FreeType
# built from Debian's sources with the drivers a device build has
# (framebuffer and dummy video, OSS and dummy audio; no X11 or PulseAudio),
# and Debian's armel static SDL_ttf 2.0. FreeType is built with zlib, as
# Open2x builds it, and gets a pkg-config file of the old kind, as Open2x's
# has: -lz among its Libs, no Libs.private. The static handheld build links
# against it and runs under qemu-arm. Kept in build/sysroot-device, until
# this script or the Debian sources change.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/steps.sh

sysroot=$PWD/build/sysroot-device
work=$PWD/build/sysroot-device-work
log=$work/build.log
host=arm-linux-gnueabi
scripts/make-armel-sysroot.sh
debian_sources libsdl1.2 freetype
stamp=$(cache_stamp "libsdl1.2 freetype" "$0" scripts/lib/steps.sh)
if is_cached "$sysroot" "$stamp"; then
  echo "==> device-like sysroot: $sysroot (cached)"
  exit 0
fi

rm -rf "$sysroot" "$work"
mkdir -p "$sysroot"/{include,lib} "$work"
export CFLAGS="-O2 -march=armv4t -mtune=arm920t"

# Debian's static zlib (ARMv5TE, as all of Debian's armel) and SDL_ttf
# 2.0.11.
armel=build/sysroot-armel/usr
cp "$armel/include/zlib.h" "$armel/include/zconf.h" "$sysroot/include/"
cp "$armel/lib/$host/libz.a" "$sysroot/lib/"

build_source "$log" libsdl1.2 "SDL 1.2 for the device's drivers" "$work" \
  --host=$host --prefix="$sysroot" --enable-static --disable-shared \
  --enable-video-fbcon --enable-video-dummy --enable-oss --enable-dummyaudio \
  --disable-video-x11 --disable-dga --disable-video-directfb --disable-video-svga \
  --disable-video-opengl --disable-video-aalib --disable-video-caca \
  --disable-alsa --disable-pulseaudio --disable-esd --disable-arts --disable-nas \
  --disable-diskaudio --disable-input-tslib --disable-pth --disable-loadso \
  --disable-rpath
build_source "$log" freetype "FreeType with zlib" "$work" \
  --host=$host --prefix="$sysroot" --enable-static --disable-shared \
  --with-zlib=yes ZLIB_CFLAGS="-I$sysroot/include" ZLIB_LIBS="-L$sysroot/lib -lz" \
  --without-bzip2 --without-png --without-harfbuzz --without-brotli \
  --enable-freetype-config
version=$(sed -n 's/^Version: //p' "$sysroot/lib/pkgconfig/freetype2.pc")
cat >"$sysroot/lib/pkgconfig/freetype2.pc" <<PC
prefix=$sysroot
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: FreeType 2
Description: A free, high-quality, and portable font engine.
Version: $version
Libs: -L\${libdir} -lfreetype -lz
Cflags: -I\${includedir}/freetype2
PC

install_licenses "$sysroot"
cp "$armel/include/SDL/SDL_ttf.h" "$sysroot/include/SDL/"
cp "$armel/lib/$host/libSDL_ttf.a" "$sysroot/lib/"
rm -rf "$work"
echo "$stamp" >"$sysroot/.complete"
echo "==> device-like sysroot: $sysroot"
