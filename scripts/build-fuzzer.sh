#!/usr/bin/env bash
# Builds the font fuzzers (tests/fuzz) in build/fuzz: FreeType and SDL_ttf
# 2.0.11 from Debian's sources with AddressSanitizer,
# UndefinedBehaviorSanitizer and libFuzzer's coverage, in
# build/fuzz-deps/prefix (cached until this script or the sources change,
# and kept in ~/.cache/firsttest too, where another checkout finds it), then
# the fuzz preset with clang.
#   scripts/build-fuzzer.sh [libraries]   libraries: the instrumented
#                                         libraries alone
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/steps.sh

if [[ ${1:-} == libraries ]]; then
  scripts/install-deps.sh libraries
else
  scripts/install-deps.sh fuzz
fi
deps=$PWD/build/fuzz-deps
prefix=$deps/prefix work=$deps/work log=$deps/build.log
debian_sources freetype sdl-ttf2.0
stamp=$(cache_stamp "freetype sdl-ttf2.0" "$0" scripts/lib/steps.sh)
shared=${XDG_CACHE_HOME:-$HOME/.cache}/firsttest/fuzz-libraries-$stamp
if is_cached "$prefix" "$stamp"; then
  echo "==> instrumented FreeType and SDL_ttf: $prefix (cached)"
elif is_cached "$shared" "$stamp"; then
  rm -rf "$prefix"
  mkdir -p "$deps"
  cp -a "$shared" "$prefix"
  echo "==> instrumented FreeType and SDL_ttf: $prefix (from $shared)"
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
      --prefix="$prefix" --enable-static --disable-shared --enable-freetype-config --with-zlib=yes \
      --with-brotli=yes --without-bzip2 --without-png --without-harfbuzz
    # On Debian's SDL; the configure script's test programs leak, and may.
    ASAN_OPTIONS=detect_leaks=0 build_sdl_ttf "$log" "SDL_ttf with the sanitizers" "$work" \
      "$prefix" --enable-static --disable-shared
  )
  rm -rf "$work"
  echo "$stamp" >"$prefix/.complete"
  # For another checkout: a copy of this run's own, made whole first, then
  # put in place unless another run's already is.
  mkdir -p "$(dirname "$shared")"
  partial=$shared.partial-$$
  cp -a "$prefix" "$partial" && mv -T "$partial" "$shared" 2>/dev/null || rm -rf "$partial"
  echo "==> instrumented FreeType and SDL_ttf: $prefix"
fi
[[ ${1:-} != libraries ]] || exit 0
options=()
if [[ "${CI:-}" == true ]]; then
  options+=(-DCMAKE_COMPILE_WARNING_AS_ERROR=ON)
fi
step "$log" "configuring build/fuzz (log: $log)" cmake --preset fuzz "${options[@]}"
step "$log" "building the font fuzzers" cmake --build --preset fuzz -j "$(nproc)"
