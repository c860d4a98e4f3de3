#!/usr/bin/env bash
# Builds Windows (x86_64-w64-mingw32) prefixes of SDL 1.2.15 and FreeType
# from Debian's source packages with Debian's patches, laid out as a user's
# prefix is (include/SDL, lib, bin):
#   build/windows-deps/prefix      static libraries
#   build/windows-deps/prefix-dll  DLLs with their import libraries
# FreeType comes with freetype-config, so that SDL_ttf 2.0 can be built into
# the same prefix. SDL_ttf's source cannot be had here, so each prefix gets
# CI's FreeType stand-in for it (tests/sdl_ttf_standin), static or as a DLL,
# marked in the prefix as the stand-in. Cached until this script, the
# stand-in or the Debian sources change.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/steps.sh

deps=$PWD/build/windows-deps
host=x86_64-w64-mingw32

# make_prefix KIND CONFIGURE-OPTIONS...
make_prefix() {
  local kind=$1
  shift
  local prefix=$deps/$kind work=$deps/work-$kind log=$deps/$kind.log
  debian_sources libsdl1.2 freetype
  local stamp
  stamp=$(cache_stamp "libsdl1.2 freetype" "$0" scripts/lib/steps.sh tests/sdl_ttf_standin/*)
  if is_cached "$prefix" "$stamp"; then
    echo "==> Windows libraries: $prefix (cached)"
    return 0
  fi
  rm -rf "$prefix" "$work" "$log"
  mkdir -p "$work"

  build_source "$log" libsdl1.2 "SDL 1.2 for $host, $kind" "$work" \
    --host=$host --prefix="$prefix" "$@"
  build_source "$log" freetype "FreeType for $host, $kind" "$work" \
    --host=$host --prefix="$prefix" "$@" --enable-freetype-config \
    --without-zlib --without-bzip2 --without-png --without-harfbuzz --without-brotli

  install_licenses "$prefix"
  local standin=tests/sdl_ttf_standin
  local compile=("$host-g++" -std=c++17 -O2 -I"$standin" -I"$prefix/include/SDL"
    -I"$prefix/include/freetype2" -c "$standin/sdl_ttf_standin.cpp" -o "$work/SDL_ttf.o")
  step "$log" "building CI's SDL_ttf stand-in" "${compile[@]}"
  cp "$standin/SDL_ttf.h" "$prefix/include/SDL/"
  if [[ $kind == prefix ]]; then
    step "$log" "installing it as lib/libSDL_ttf.a" "$host-ar" rcs "$prefix/lib/libSDL_ttf.a" "$work/SDL_ttf.o"
  else
    # SDL's own Windows builds ship README-SDL.txt beside SDL.dll.
    cp "$(debian_source_dir libsdl1.2)/README-SDL.txt" "$prefix/bin/"
    step "$log" "installing it as bin/SDL_ttf.dll" "$host-g++" -shared -static-libgcc -static-libstdc++ -Wl,--exclude-libs,ALL \
      -o "$prefix/bin/SDL_ttf.dll" -Wl,--out-implib,"$prefix/lib/libSDL_ttf.dll.a" \
      "$work/SDL_ttf.o" -L"$prefix/lib" -lfreetype -lSDL
  fi
  echo "CI's FreeType stand-in for SDL_ttf 2.0 (tests/sdl_ttf_standin), not SDL_ttf" \
    >"$prefix/include/SDL/SDL_ttf.standin"
  # Its DLLs go into packages as they are: stripped, as releases ship them.
  if [[ $kind != prefix ]]; then
    step "$log" "stripping its DLLs" "$host-strip" --strip-all "$prefix"/bin/*.dll
  fi
  rm -rf "$work"
  echo "$stamp" >"$prefix/.complete"
  echo "==> Windows libraries: $prefix"
}

# make-windows-prefix.sh [KIND...]: the prefixes named (prefix, prefix-dll),
# by default both.
kinds=("$@")
((${#kinds[@]} > 0)) || kinds=(prefix prefix-dll)
for kind in "${kinds[@]}"; do
  case $kind in
  prefix) make_prefix prefix --enable-static --disable-shared ;;
  prefix-dll) make_prefix prefix-dll --enable-shared --disable-static ;;
  *)
    echo "usage: $0 [prefix] [prefix-dll]" >&2
    exit 2
    ;;
  esac
done
