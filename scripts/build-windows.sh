#!/usr/bin/env bash
# Builds the Windows console program build/windows/firsttest-desktop.exe
# with MinGW-w64: static SDL 1.2 and FreeType from Debian's sources (cached
# in build/windows-deps), or your own prefix with SDL 1.2 and SDL_ttf 2.0:
#   WINDOWS_PREFIX=/path/to/prefix scripts/build-windows.sh
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh windows
prefix=${WINDOWS_PREFIX:-$PWD/build/windows-deps/prefix}
if [[ -z "${WINDOWS_PREFIX:-}" ]]; then
  scripts/make-windows-prefix.sh
fi
options=(-DWINDOWS_PREFIX="$prefix")
if [[ ! -f "$prefix/include/SDL/SDL_ttf.h" ]]; then
  echo "==> no SDL_ttf in $prefix: using the FreeType stand-in from tests/ (CI only, not SDL_ttf)"
  options+=(-DFIRSTTEST_SDL_TTF_STANDIN=ON)
fi
if [[ "${CI:-}" == true ]]; then
  options+=(-DCMAKE_COMPILE_WARNING_AS_ERROR=ON)
fi
echo "==> building build/windows"
cmake --preset windows "${options[@]}" >/dev/null
cmake --build --preset windows -j "$(nproc)"
echo "==> $PWD/build/windows/firsttest-desktop.exe (with data/arial.ttf beside it)"
