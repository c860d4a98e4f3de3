#!/usr/bin/env bash
# Runs a program in its build folder: in a window where there is a display;
# where there is none, under Xvfb, saving a screenshot of its window as
# NAME.png there before closing the window.
# Usage: run-in-window.sh BUILD-FOLDER NAME COMMAND...
set -euo pipefail
cd "$(dirname "$0")/.."
tools=$PWD/build/native/tests/tools

folder=$1 name=$2
shift 2
if [[ "${FIRSTTEST_UNDER_XVFB:-}" != 1 ]]; then
  if [[ -n "${DISPLAY:-}" ]]; then
    echo "==> running $name: Ctrl+C in its window, or close it, to stop it"
    cd "$folder" && exec "$@"
  fi
  echo "==> no display: running $name under Xvfb"
  FIRSTTEST_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 640x480x24 -nolisten tcp" \
    "$0" "$folder" "$name" "$@"
fi

# Under Xvfb there is no sound card either, so SDL gets its dummy audio.
cd "$folder"
SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" "$@" &
program=$!
window=$(timeout 20 xdotool search --sync --pid "$program" | head -n 1)
sleep 1
picture="$PWD/$name.png"
import -window "$window" "$picture"
echo "==> closing the window"
"$tools/x11_close" "$window"
status=0
wait "$program" || status=$?
echo "==> $name ended with status $status"
echo "==> screenshot of its window: $picture"
exit "$status"
