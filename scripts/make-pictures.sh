#!/usr/bin/env bash
# Remakes the README's pictures in docs/ from frames the built programs flip,
# saved by the tests' preloaded hooks. Builds what it needs in build/native;
# a picture whose pixels have not changed is left as it is.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh run
build=build/native
echo "==> building the programs and the tests' hooks in $build"
cmake --preset native >/dev/null
cmake --build --preset native -j "$(nproc)" --target firsttest firsttest-desktop firsttest_hooks >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for program in firsttest firsttest-desktop; do
  echo "==> frames of $program"
  mkdir -p "$work/$program/frames"
  (cd "$build" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    FIRSTTEST_HOOK_EVENTS=0:quit FIRSTTEST_HOOK_FRAMES="$work/$program/frames" \
    LD_PRELOAD="$PWD/tests/libfirsttest_hooks.so" "./$program")
done

# picture FRAME NAME: the frame at twice its size as docs/NAME.png.
picture() {
  local made=$work/$2.png kept=docs/$2.png
  convert "$1" -scale 200% "$made"
  if [[ -f $kept ]] && [[ $(compare -metric AE "$made" "$kept" null: 2>&1 || true) == 0 ]]; then
    echo "    $kept: unchanged"
  else
    cp "$made" "$kept"
    echo "    $kept: made anew"
  fi
}
picture "$work/firsttest/frames/frame-0001.bmp" handheld-frame
picture "$work/firsttest-desktop/frames/frame-0001.bmp" desktop-frame
picture "$work/firsttest-desktop/frames/frame-0002.bmp" shutdown-screen
