#!/usr/bin/env bash
# Builds Windows (x86_64-w64-mingw32) prefixes of SDL 1.2.15, FreeType and
# SDL_ttf 2.0.11 from Debian's source packages with Debian's patches, laid
# out as a user's prefix is (include/SDL, lib, bin):
#   build/windows-deps/prefix      static libraries
#   build/windows-deps/prefix-dll  DLLs with their import libraries
# Cached until this script or the Debian sources change.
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
  debian_sources libsdl1.2 freetype sdl-ttf2.0
  local stamp
  stamp=$(cache_stamp "libsdl1.2 freetype sdl-ttf2.0" "$0" scripts/lib/steps.sh)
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

  build_sdl_ttf "$log" "SDL_ttf 2.0 for $host, $kind" "$work" "$prefix" \
    --host=$host --with-sdl-prefix="$prefix" "$@"

  install_licenses "$prefix"
  # SDL's own Windows builds ship README-SDL.txt beside SDL.dll. The DLLs
  # keep their symbols, as a user's own builds do: packaging strips its
  # copies.
  if [[ $kind != prefix ]]; then
    cp "$(debian_source_dir libsdl1.2)/README-SDL.txt" "$prefix/bin/"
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
