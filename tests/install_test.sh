#!/usr/bin/env bash
# cmake --install on a PC as a user runs it: the desktop program alone, in
# a folder of its own with its font, which it runs from. Started there it
# draws until asked to stop (SIGTERM, SDL's quit event) and ends with status
# 0; started from elsewhere it finds no font and ends with status 2. The
# program is installed stripped: no symbols, no debugging information, none
# of the build folder's paths.
# Usage: install_test.sh BUILD WORK
set -uo pipefail
build=$1 work=$2
rm -rf "$work"
fail() {
  echo "FAIL: $1" >&2
  exit 1
}
cmake --install "$build" --prefix "$work/prefix" >/dev/null || fail "cmake --install failed"
folder=$work/prefix/libexec/firsttest
installed=$(cd "$work/prefix" && find . -type f | sort | paste -sd' ')
[[ $installed == "./libexec/firsttest/LICENSES.txt ./libexec/firsttest/data/arial.ttf ./libexec/firsttest/firsttest-desktop" ]] ||
  fail "installed [$installed]"
sections=$(readelf -S -W "$folder/firsttest-desktop") || fail "readelf cannot read the program"
! grep -qE '\.(symtab|debug_[a-z]+) ' <<<"$sections" || fail "the installed program is not stripped"
! grep -qaF "$build" "$folder/firsttest-desktop" || fail "the installed program holds the build folder's path"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
(cd "$folder" && exec ./firsttest-desktop) 2>"$work/err.txt" &
program=$!
sleep 1
kill -TERM "$program"
wait "$program"
status=$?
((status == 0)) || fail "started in its folder, it ended with status $status: $(cat "$work/err.txt")"
[[ ! -s $work/err.txt ]] || fail "it said: $(cat "$work/err.txt")"
(cd "$work" && timeout 10 "$folder/firsttest-desktop") 2>"$work/err.txt"
status=$?
((status == 2)) || fail "started elsewhere, it ended with status $status"
[[ $(cat "$work/err.txt") == "Could not load font" ]] || fail "started elsewhere, it said: $(cat "$work/err.txt")"
rm -rf "$work"
echo "installed as a folder it runs from, and runs there"
