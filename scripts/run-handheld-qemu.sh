#!/usr/bin/env bash
# Builds the handheld's firsttest for ARM against Debian's armel SDL and runs
# it on this PC under qemu-arm: in a window where there is a display; where
# there is none, under Xvfb, saving a screenshot of the window.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh run-arm
scripts/make-armel-sysroot.sh
echo "==> building build/handheld-emu (and the native window tools)"
cmake --preset handheld-emu >/dev/null
cmake --build --preset handheld-emu --target firsttest >/dev/null
cmake --preset native >/dev/null
cmake --build --preset native --target x11_close >/dev/null
exec scripts/run-in-window.sh build/handheld-emu firsttest-qemu \
  ./run-under-qemu "" ./firsttest
