#!/usr/bin/env bash
# Builds firsttest-desktop and runs it: in a window where there is a display;
# where there is none, under Xvfb, saving a screenshot of the window.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh run
echo "==> building build/native"
cmake --preset native >/dev/null
cmake --build --preset native --target firsttest-desktop x11_close >/dev/null
exec scripts/run-in-window.sh build/native firsttest-desktop ./firsttest-desktop
