#!/usr/bin/env bash
# Builds the Windows console program firsttest-desktop.exe with MinGW-w64 and
# packages it (cpack: a ZIP with data/arial.ttf and the DLLs it needs).
#   scripts/build-windows.sh [BUILD-FOLDER]          default build/windows
#   WINDOWS_PREFIX=/path/to/prefix scripts/build-windows.sh
# Without WINDOWS_PREFIX it uses CI's prefix in build/windows-deps (static
# SDL 1.2, FreeType and SDL_ttf 2.0.11 from Debian's sources); with it, your
# prefix of SDL 1.2 and SDL_ttf 2.0, static or DLLs.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/steps.sh

scripts/install-deps.sh windows
build=$(realpath -m "${1:-build/windows}")
if [[ -z "${WINDOWS_PREFIX:-}" ]]; then
  scripts/make-windows-prefix.sh prefix
fi
prefix=$(realpath -m "${WINDOWS_PREFIX:-build/windows-deps/prefix}")
log=$build.log
: >"$log"

# Another prefix than the one this build folder was made for: start afresh,
# or the cache would keep what it found in the old one.
options=(-B "$build" -DWINDOWS_PREFIX="$prefix")
cached=$(sed -n 's/^WINDOWS_PREFIX:PATH=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
if [[ -n $cached && $cached != "$prefix" ]]; then
  echo "==> $build was made for $cached: configuring it afresh"
  options+=(--fresh)
fi
if [[ "${CI:-}" == true ]]; then
  options+=(-DCMAKE_COMPILE_WARNING_AS_ERROR=ON)
fi
step "$log" "configuring $build against $prefix (log: $log)" cmake --preset windows "${options[@]}"
sed -n 's/^-- firsttest: /==> found /p' "$log"
step "$log" "building $build" cmake --build "$build" -j "$(nproc)"
step "$log" "packaging $build" bash -c 'cd "$1" && cpack' _ "$build"
package=$(sed -n 's/^set(CPACK_PACKAGE_FILE_NAME "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
echo "==> $build/firsttest-desktop.exe, and the package $build/$package.zip"
