#!/usr/bin/env bash
# The static package's relink kit, as its receiver would use it: unpacked,
# relink/relink.sh links relink/main.o again with the libraries in LIBS (the
# sysroot's, in place of a changed SDL), and the program it makes behaves
# as the packaged one: started without its font, both say "Could not load
# font" and end with status 2.
# Usage: relink_test.sh ZIP TOP CXX LIBS LAUNCHER WORK
set -uo pipefail
zip=$1 top=$2 cxx=$3 libs=$4 launcher=$5 work=$6
fail() {
  echo "FAIL: $1" >&2
  exit 1
}
rm -rf "$work"
mkdir -p "$work/elsewhere"
cmake -E chdir "$work" cmake -E tar xf "$zip" || fail "cannot unpack $zip"
folder=$work/$top
[[ -f $folder/relink/main.o && -x $folder/relink/relink.sh ]] || fail "$zip holds no relink/main.o and relink/relink.sh"
mv "$folder/firsttest" "$work/packaged"
CXX=$cxx LIBS=$libs sh "$folder/relink/relink.sh" >"$work/relink.log" 2>&1 ||
  fail "relink.sh failed: $(cat "$work/relink.log")"
[[ -x $folder/firsttest ]] || fail "relink.sh made no $folder/firsttest"
for program in "$work/packaged" "$folder/firsttest"; do
  (cd "$work/elsewhere" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    timeout 60 "$launcher" "" "$program") 2>"$work/err.txt"
  status=$?
  said=$(cat "$work/err.txt")
  ((status == 2)) && [[ $said == "Could not load font" ]] ||
    fail "$program without its font: status $status, said \"$said\""
done
rm -rf "$work"
echo "relinked from main.o; the relinked program behaves as the packaged one"
