#!/usr/bin/env bash
# The static Windows package's relink kit, as its receiver would use it:
# unpacked, relink/relink.sh links relink/main.o again with the libraries in
# LIBS (the build's prefix, in place of a changed SDL) into a console
# program that imports the same DLLs, Windows' own, as the packaged one.
# Usage: windows_relink_test.sh BUILD CXX OBJDUMP WORK
#   BUILD  a static Windows build folder: its package and prefix
set -uo pipefail
build=$1 cxx=$2 objdump=$3 work=$4
fail() {
  echo "FAIL: $1" >&2
  exit 1
}
name=$(sed -n 's/^set(CPACK_PACKAGE_FILE_NAME "\(.*\)")$/\1/p' "$build/CPackConfig.cmake" 2>/dev/null)
libs=$(sed -n 's/^WINDOWS_PREFIX:PATH=//p' "$build/CMakeCache.txt" 2>/dev/null)/lib
zip=$build/$name.zip
[[ -n $name && -f $zip ]] || fail "no package in $build"
rm -rf "$work"
mkdir -p "$work"
cmake -E chdir "$work" cmake -E tar xf "$zip" || fail "cannot unpack $zip"
folder=$(find "$work" -mindepth 1 -maxdepth 1 -type d)
[[ -f $folder/relink/main.o && -x $folder/relink/relink.sh ]] ||
  fail "$zip holds no relink/main.o and relink/relink.sh"
imports() { "$objdump" -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort; }
packaged=$(imports "$folder/firsttest-desktop.exe")
rm "$folder/firsttest-desktop.exe"
CXX=$cxx LIBS=$libs sh "$folder/relink/relink.sh" >"$work/relink.log" 2>&1 ||
  fail "relink.sh failed: $(cat "$work/relink.log")"
[[ -f $folder/firsttest-desktop.exe ]] || fail "relink.sh made no firsttest-desktop.exe"
headers=$("$objdump" -p "$folder/firsttest-desktop.exe")
grep -q 'Subsystem[[:space:]]*00000003' <<<"$headers" ||
  fail "the relinked program is not a console program"
relinked=$(imports "$folder/firsttest-desktop.exe")
[[ $relinked == "$packaged" && -n $relinked ]] ||
  fail "the relinked program imports [$relinked], the packaged one [$packaged]"
rm -rf "$work"
echo "relinked from main.o; it imports what the packaged program does: $(paste -sd' ' <<<"$relinked")"
