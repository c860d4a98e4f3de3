#!/usr/bin/env bash
# Builds everything in build/native and runs every test. With CI=true,
# compiler warnings are errors and tests that need root must not be skipped.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test
options=()
if [[ "${CI:-}" == true ]]; then
  options+=(-DCMAKE_COMPILE_WARNING_AS_ERROR=ON)
  export FIRSTTEST_REQUIRE_NAMESPACE=1
fi
echo "==> configuring build/native"
cmake --preset native "${options[@]}" >/dev/null
echo "==> building"
cmake --build --preset native -j "$(nproc)"
echo "==> testing"
ctest --preset native -j "$(nproc)" --no-tests=error
