#!/usr/bin/env bash
# Builds everything and runs every test: the native programs on classic SDL
# 1.2 and on sdl12-compat (with Valgrind's memcheck too), the handheld's ARM
# builds (dynamic, and static as for the device) under qemu-arm, the device
# build and its check, the Windows build under Wine, the native programs
# once more built with sanitizers, and the font fuzzers. With CI=true
# (presets ci and ci-asan), compiler warnings are errors and no test may be
# skipped for want of sdl12-compat or a mount namespace.
# FIRSTTEST_GP2X_PROGRAMS names a folder of genuine GP2X programs (and its
# more/) that the device check must accept; .ci/run sets it where CI has one.
#
# Each job starts as soon as what it needs is there, with its log in
# build/logs and a line as it starts and ends. The test suites print their
# failures as they come; at the end comes one summary: each suite's counts
# and failures, what failed to build, and how long each part took. A failure
# stops only what needs it; the run then ends with status 1.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/steps.sh
set -m # each job in a process group of its own
started=$(date +%s)

mkdir -p build/logs
rm -rf build/logs/jobs build/logs/*.{started,ended,failed,reported}
touch build/logs/jobs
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
    -DFIRSTTEST_QEMU_PLUGIN_INCLUDE="$PWD/build/debian-src/qemu/include/qemu" \
    -DFIRSTTEST_GP2X_PROGRAMS="${FIRSTTEST_GP2X_PROGRAMS:-}"
}
# The Wine prefixes the native tree's Windows tests share: a first start
# takes a while, and the tests of a prefix run one at a time.
wine_prefixes() {
  local tests=$PWD/build/native/tests wine
  for wine in 1 2; do
    mkdir -p "$tests/wine-prefix-$wine" "$tests/wine-tmp-$wine"
    TMPDIR=$tests/wine-tmp-$wine WINEPREFIX=$tests/wine-prefix-$wine WINEDEBUG=-all \
      wine wineboot --init &
  done
  wait -n && wait -n
}

# suite NAME --after "DEP..." PRESET CTEST-OPTION...: a test suite, its
# output in build/logs/NAME.log, its failures shown as they come. With fewer
# than 8 cores the suites also run one after another.
suites=()
suite() {
  local name=$1 after=$3
  shift 3
  if ((jobs < 8 && ${#suites[@]} > 0)); then
    after+=" ${suites[-1]}?"
  fi
  suites+=("$name")
  job "$name" --after "$after" bash -c 'set -o pipefail
    ctest --preset "$2" "${@:3}" 2>&1 |
      tee >(grep --line-buffered -E "\*\*\*[^S]|Errors while running" |
        sed -u "s/^/    $1: /" >&3)' _ "$name" "$@" 3>&1
}

# Debian's sources once, for every build made from them, and qemu's plugin
# header for the benchmark's instruction counter; the armel packages. Both
# keep their own apt state, and need no package of ours.
job sources debian_sources libsdl1.2 freetype sdl-ttf2.0 qemu=include/qemu/qemu-plugin.h
job armel-sysroot scripts/make-armel-sysroot.sh
# What the source-built libraries need comes first, so that they build while
# the other packages install: those of the builds, then those of the tests
# alone (Wine, Xvfb, qemu, ...).
scripts/install-deps.sh libraries
watch_jobs
trap 'kill "$watcher" 2>/dev/null || true' EXIT
job build-packages scripts/install-deps.sh builds
job test-packages --after build-packages scripts/install-deps.sh test

job windows-libraries --after sources scripts/make-windows-prefix.sh prefix
job windows-dll-libraries --after sources scripts/make-windows-prefix.sh prefix-dll
job fuzz-libraries --after sources scripts/build-fuzzer.sh libraries
job windows-static --after "windows-libraries build-packages" scripts/build-windows.sh
job windows-dll --after "windows-dll-libraries build-packages" \
  env WINDOWS_PREFIX="$PWD/build/windows-deps/prefix-dll" scripts/build-windows.sh build/windows-dll
job fuzz-build --after "fuzz-libraries build-packages" scripts/build-fuzzer.sh
job sanitized-build --after build-packages configure_build "$asan"
job device-sysroot --after "armel-sysroot sources build-packages" scripts/make-device-sysroot.sh
job arm-build --after "armel-sysroot build-packages" arm_build handheld-emu
job arm-static-build --after device-sysroot arm_build handheld-emu-static
# The native tree's tests take the other builds' programs; it builds without
# them.
job native-build --after "sources test-packages" native_tree
job wine-prefixes --after test-packages wine_prefixes

# Each suite once the builds it tests are there: the native tree's Windows
# tests apart, after the Windows builds; the fuzzers' inputs that once
# failed and their short campaign on two cores.
suite sanitized-tests --after "sanitized-build test-packages" "$asan" -j "$jobs"
suite native-tests --after "native-build arm-build arm-static-build" "$native" -j "$jobs" -E '^windows/'
suite windows-tests --after "native-build windows-static windows-dll wine-prefixes" "$native" -j "$jobs" -R '^windows/'
suite fuzz-tests --after "fuzz-build test-packages" fuzz -j 2

for name in "${job_order[@]}"; do
  wait "${job_pids[$name]}" || true
done
sleep 1.5 # the watcher's last lines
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
# A build that failed by itself, with the end of its log; what needed it
# says so in its own.
for name in "${job_order[@]}"; do
  if job_failed "$name" && [[ ! " ${suites[*]} " =~ " $name " ]]; then
    broken=1
    if ! grep -q '^not started: ' "build/logs/$name.log"; then
      echo "  $name failed; the end of build/logs/$name.log:"
      tail -n 20 "build/logs/$name.log" | sed 's/^/    /'
    fi
  fi
done
echo "==> how long each part took"
job_times
printf '  %-28s %4d s\n' "all of scripts/test.sh" $(($(date +%s) - started))
echo "total: $all_passed passed, $all_failed failed, $all_skipped skipped"
((all_failed == 0 && broken == 0))
