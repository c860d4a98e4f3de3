#!/usr/bin/env bash
# Remakes the README's pictures in docs/ from frames the built programs flip,
# saved by the tests' preloaded hooks. Run scripts/test.sh (or build) first.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/native
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for program in firsttest firsttest-desktop; do
  echo "==> frames of $program"
  mkdir -p "$work/$program/frames"
  (cd "$build" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    FIRSTTEST_HOOK_EVENTS=0:quit FIRSTTEST_HOOK_FRAMES="$work/$program/frames" \
    LD_PRELOAD="$PWD/tests/libfirsttest_hooks.so" "./$program")
done
convert "$work/firsttest/frames/frame-0001.bmp" -scale 200% docs/handheld-frame.png
convert "$work/firsttest-desktop/frames/frame-0001.bmp" -scale 200% docs/desktop-frame.png
convert "$work/firsttest-desktop/frames/frame-0002.bmp" -scale 200% docs/shutdown-screen.png
echo "==> pictures in docs/"
