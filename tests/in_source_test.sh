#!/usr/bin/env bash
# `cmake .` in the source tree stops at once with one message that says to
# build with a preset, and leaves no more than CMake's own cache behind.
# Usage: in_source_test.sh SOURCE-DIR WORK
set -euo pipefail
source=$1 work=$2
fail() {
  echo "FAIL: $1" >&2
  [[ -f ${2:-} ]] && cat "$2" >&2
  exit 1
}
rm -rf "$work"
mkdir -p "$work/tree"
cp "$source/CMakeLists.txt" "$source/CMakePresets.json" "$work/tree/"
cp -r "$source/cmake" "$work/tree/"
if (cd "$work/tree" && cmake .) >"$work/configure.log" 2>&1; then
  fail "an in-source configure went on" "$work/configure.log"
fi
tr '\n' ' ' <"$work/configure.log" | tr -s ' ' | grep -qF "Build out of the source tree, with a preset" ||
  fail "it does not say to build with a preset" "$work/configure.log"
(($(grep -c "CMake Error" "$work/configure.log") == 1)) || fail "it says more than one thing" "$work/configure.log"
left=$(cd "$work/tree" && ls -A | sort | paste -sd' ')
[[ $left == "CMakeCache.txt CMakeFiles CMakeLists.txt CMakePresets.json cmake" ]] ||
  fail "it left [$left] in the tree"
rm -rf "$work"
echo "an in-source configure stopped at once and said to use a preset"
