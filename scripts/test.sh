#!/usr/bin/env bash
# Builds everything and runs every test: the native programs on classic SDL
# 1.2 and on sdl12-compat (with Valgrind's memcheck too), the handheld's ARM
# builds (dynamic, and static as for the device) under qemu-arm, the device
# build and its check, the Windows build under Wine, the native programs
# once more built with sanitizers, and the font fuzzers. With CI=true
# (presets ci and ci-asan), compiler warnings are errors and no test may be
# skipped for want of sdl12-compat or a mount namespace.
#
# What does not depend on each other runs side by side, each job with its
# log in build/logs, a line as each ends. The three test suites print their
# failures as they come; at the end comes one summary: each suite's counts
# and failures, and how long each part took. A failing suite does not stop
# the others; the run then ends with status 1.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/steps.sh
set -m # each job in a process group of its own
started=$(date +%s)

mkdir -p build/logs
rm -rf build/logs/jobs build/logs/*.{ended,failed,reported}
touch build/logs/jobs

# What the builds need first; what only the tests need (Wine, Xvfb, qemu,
# ...) installs beside the builds.
scripts/install-deps.sh builds
watch_jobs
trap 'kill "$watcher" 2>/dev/null || true' EXIT
job packages scripts/install-deps.sh test
options=() native=native asan=native-asan
if [[ "${CI:-}" == true ]]; then
  options+=(-DCMAKE_COMPILE_WARNING_AS_ERROR=ON)
  native=ci asan=ci-asan
fi
jobs=$(nproc)

# configure_build PRESET [OPTION...]: configures and builds one CMake tree.
configure_build() {
  local preset=$1
  shift
  cmake --preset "$preset" "$@" && cmake --build --preset "$preset" -j "$jobs"
}
arm_build() {
  configure_build "$1" "${options[@]}" && ctest --preset "$1"
}
native_tree() {
  configure_build "$native" \
    -DFIRSTTEST_ARM_BUILD="$PWD/build/handheld-emu" \
    -DFIRSTTEST_ARM_SYSROOT="$PWD/build/sysroot-armel" \
    -DFIRSTTEST_ARM_STATIC_BUILD="$PWD/build/handheld-emu-static" \
    -DFIRSTTEST_DEVICE_SYSROOT="$PWD/build/sysroot-device" \
    -DFIRSTTEST_WINDOWS_BUILD="$PWD/build/windows" \
    -DFIRSTTEST_WINDOWS_DLL_BUILD="$PWD/build/windows-dll" \
    -DFIRSTTEST_QEMU_PLUGIN_INCLUDE="$PWD/build/debian-src/qemu/include/qemu"
}
# The Wine prefixes the native tree's Windows tests share, made beside the
# builds: a first start takes a while, and the tests of a prefix run one at
# a time.
wine_prefixes() {
  local tests=$PWD/build/native/tests wine
  for wine in 1 2; do
    mkdir -p "$tests/wine-prefix-$wine" "$tests/wine-tmp-$wine"
    TMPDIR=$tests/wine-tmp-$wine WINEPREFIX=$tests/wine-prefix-$wine WINEDEBUG=-all \
      wine wineboot --init &
  done
  wait -n && wait -n
}

# suite NAME PRESET CTEST-OPTION...: runs a test suite in the background,
# its output in build/logs/NAME.log, its failures shown as they come. Each
# starts once the builds it tests are made; with fewer than 8 cores, also
# only once the suite before it has ended.
suites=()
suite() {
  if ((jobs < 8 && ${#suites[@]} > 0)); then
    wait "${job_pids[${suites[-1]}]}" || true
  fi
  suites+=("$1")
  job "$1" bash -c 'set -o pipefail
    ctest --preset "$2" "${@:3}" 2>&1 |
      tee >(grep --line-buffered -E "\*\*\*[^S]|Errors while running" |
        sed -u "s/^/    $1: /" >&3)' _ "$@" 3>&1
}

# Debian's sources once, for every build made from them, and qemu's plugin
# header for the benchmark's instruction counter.
job sources debian_sources libsdl1.2 freetype qemu=include/qemu/qemu-plugin.h
job armel-sysroot scripts/make-armel-sysroot.sh
job sanitized-build configure_build "$asan"
await sources
job fuzz-build scripts/build-fuzzer.sh
job windows-static bash -c 'scripts/make-windows-prefix.sh prefix && scripts/build-windows.sh'
job windows-dll bash -c 'scripts/make-windows-prefix.sh prefix-dll &&
  WINDOWS_PREFIX=$PWD/build/windows-deps/prefix-dll scripts/build-windows.sh build/windows-dll'
await armel-sysroot
job device-sysroot scripts/make-device-sysroot.sh
job arm-build arm_build handheld-emu
await packages
# The native tree's tests take the other builds' programs; it builds without
# them.
job native-build native_tree
job wine-prefixes wine_prefixes
await sanitized-build
suite sanitized-tests "$asan" -j "$jobs"
await device-sysroot
job arm-static-build arm_build handheld-emu-static

# The native tree's tests take the other builds' programs: classic SDL 1.2,
# sdl12-compat, ARM under qemu-arm and the device build first, Windows under
# Wine once its builds are there.
await arm-build arm-static-build native-build
suite native-tests "$native" -j "$jobs" -E '^windows/'
await windows-static windows-dll wine-prefixes
suite windows-tests "$native" -j "$jobs" -R '^windows/'
# The fuzzers' inputs that once failed and their short campaign, on two
# cores.
await fuzz-build
suite fuzz-tests fuzz -j 2
for name in "${suites[@]}"; do
  wait "${job_pids[$name]}" || true
done
kill "$watcher" 2>/dev/null || true

echo "==> summary"
all_passed=0 all_failed=0 all_skipped=0 broken=0
printf '  %-16s %7s %7s %8s %6s\n' suite passed failed skipped time
for name in "${suites[@]}"; do
  log=build/logs/$name.log
  counts=$(grep -E 'tests passed, [0-9]+ tests? failed out of' "$log" | tail -n 1 || true)
  if [[ -z $counts ]]; then
    printf '  %-16s did not finish: see %s\n' "$name" "$log"
    broken=1
    continue
  fi
  total=${counts##* out of } failed=${counts#*tests passed, }
  failed=${failed%% *}
  skipped=$(grep -cE '\(Skipped\)$' "$log" || true)
  passed=$((total - failed - skipped))
  printf '  %-16s %7d %7d %8d %4s s\n' "$name" "$passed" "$failed" "$skipped" "$(job_seconds "$name")"
  all_passed=$((all_passed + passed)) all_failed=$((all_failed + failed))
  all_skipped=$((all_skipped + skipped))
  sed -n '/^The following tests FAILED:/,/^Errors while running/p' "$log" |
    grep -E '^[[:space:]]+[0-9]+ - ' | sed "s|^[[:space:]]*[0-9]* - |    failed: |; s|  # GetParam() = .* (| (|; s|\$| (log: $log)|" || true
done
echo "==> how long each part took"
job_times
printf '  %-28s %4d s\n' "all of scripts/test.sh" $(($(date +%s) - started))
echo "total: $all_passed passed, $all_failed failed, $all_skipped skipped"
((all_failed == 0 && broken == 0))
