#!/usr/bin/env bash
# Builds firsttest-desktop and runs it: in a window where there is a display;
# where there is none, under Xvfb, saving a screenshot of the window.
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ "${1:-}" != --screenshot ]]; then
  scripts/install-deps.sh run
  echo "==> building build/native"
  cmake --preset native >/dev/null
  cmake --build --preset native --target firsttest-desktop x11_close >/dev/null
  if [[ -n "${DISPLAY:-}" ]]; then
    echo "==> running firsttest-desktop: press Ctrl+C in its window, or close it"
    cd build/native && exec ./firsttest-desktop
  fi
  echo "==> no display: running firsttest-desktop under Xvfb"
  exec xvfb-run -a -s "-screen 0 640x480x24 -nolisten tcp" "$0" --screenshot
fi

# Under Xvfb: there is no sound card either, so SDL gets its dummy audio.
cd build/native
SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" ./firsttest-desktop &
program=$!
window=$(timeout 10 xdotool search --sync --pid "$program" | head -n 1)
sleep 0.5
picture="$PWD/firsttest-desktop.png"
import -window "$window" "$picture"
echo "==> closing the window"
tests/tools/x11_close "$window"
status=0
wait "$program" || status=$?
echo "==> firsttest-desktop ended with status $status"
echo "==> screenshot of its window: $picture"
exit "$status"
