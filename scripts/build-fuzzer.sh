#!/usr/bin/env bash
# Builds the font fuzzers (tests/fuzz) in build/fuzz: FreeType from Debian's
# source with AddressSanitizer, UndefinedBehaviorSanitizer and libFuzzer's
# coverage, in build/fuzz-deps/freetype (cached until this script or the
# source changes, and kept in ~/.cache/firsttest too, where another
# checkout finds it), then the fuzz preset with clang.
#   scripts/build-fuzzer.sh [freetype]   freetype: the instrumented FreeType
#                                        alone
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/steps.sh

if [[ ${1:-} == freetype ]]; then
  scripts/install-deps.sh libraries
else
  scripts/install-deps.sh fuzz
fi
deps=$PWD/build/fuzz-deps
prefix=$deps/freetype work=$deps/work log=$deps/build.log
debian_sources freetype
stamp=$(cache_stamp freetype "$0" scripts/lib/steps.sh)
shared=${XDG_CACHE_HOME:-$HOME/.cache}/firsttest/fuzz-freetype-$stamp
if is_cached "$prefix" "$stamp"; then
  echo "==> instrumented FreeType: $prefix (cached)"
elif is_cached "$shared" "$stamp"; then
  rm -rf "$prefix"
  mkdir -p "$deps"
  cp -a "$shared" "$prefix"
  echo "==> instrumented FreeType: $prefix (from $shared)"
else
  rm -rf "$prefix" "$work" "$log"
  mkdir -p "$work"
  (
    export CC=clang
    # UBSan halts at FreeType's first report, so that each one counts; but
    # for two kinds, which tests/fuzz/ubsan-suppressions.txt can then pass
    # over where FreeType 2.12.1 is known to report them.
    export CFLAGS="-O1 -g -fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=undefined -fsanitize-recover=pointer-overflow,nonnull-attribute -fno-omit-frame-pointer"
    build_source "$log" freetype "FreeType with the sanitizers" "$work" \
      --prefix="$prefix" --enable-static --disable-shared --with-zlib=yes \
      --with-brotli=yes --without-bzip2 --without-png --without-harfbuzz
  )
  rm -rf "$work"
  echo "$stamp" >"$prefix/.complete"
  # For another checkout; a copy made whole first, then put in place.
  mkdir -p "$(dirname "$shared")"
  rm -rf "$shared.partial"
  cp -a "$prefix" "$shared.partial" && mv -T "$shared.partial" "$shared" || rm -rf "$shared.partial"
  echo "==> instrumented FreeType: $prefix"
fi
[[ ${1:-} != freetype ]] || exit 0
options=()
if [[ "${CI:-}" == true ]]; then
  options+=(-DCMAKE_COMPILE_WARNING_AS_ERROR=ON)
fi
step "$log" "configuring build/fuzz (log: $log)" cmake --preset fuzz "${options[@]}"
step "$log" "building the font fuzzers" cmake --build --preset fuzz -j "$(nproc)"
