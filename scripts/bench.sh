#!/usr/bin/env bash
# Measures the frame loop of both targets under SDL's dummy video driver, for
# the native build and for the ARM build under qemu-arm, and prints a table.
#   scripts/bench.sh [FRAMES [LONG-RUN-FRAMES]]
set -euo pipefail
cd "$(dirname "$0")/.."
frames=${1:-5000}
long=${2:-300000}

scripts/install-deps.sh bench >&2
scripts/make-armel-sysroot.sh >&2
echo "==> building build/native and build/handheld-emu" >&2
cmake --preset native >/dev/null
cmake --build --preset native -j "$(nproc)" --target frame_loop_bench >/dev/null
cmake --preset handheld-emu >/dev/null
cmake --build --preset handheld-emu -j "$(nproc)" >/dev/null

echo "Taken $(date -u +%Y-%m-%d) on $(nproc) x $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1), $frames frames a run:"
echo
echo "| build | target | program (frames/s) | floor: fill + flip (frames/s) | floor: + text (frames/s) | program / text floor | start to first flip (ms) | peak RSS (KB) |"
echo "|---|---|---|---|---|---|---|---|"
bench=build/native/bench/frame_loop_bench
$bench native "$frames"
arm=$PWD/build/handheld-emu
FIRSTTEST_PROGRAM_DIR=$arm FIRSTTEST_HOOKS=$arm/tests/libfirsttest_hooks.so \
  FIRSTTEST_LAUNCHER=$arm/run-under-qemu \
  $bench "ARM, qemu-arm" "$frames"
echo
echo "Memory over a long run (native):"
$bench native "$frames" "$long" | sed -n '/RSS after/,$p'
