#!/usr/bin/env bash
# scripts/build-windows.sh on one build folder, first against a prefix of
# DLLs, then against a static one: the second build must be made against the
# new prefix (a fresh configure, not the old cache), which shows in the
# program's imports.
# Usage: windows_prefix_switch_test.sh SOURCE-DIR WORK-DIR DLL-BUILD STATIC-BUILD
# (the prefixes are the ones those two builds were made with)
set -euo pipefail
# shellcheck source=tests/windows_build_lib.sh
source "$(dirname "$0")/windows_build_lib.sh"
imports() { x86_64-w64-mingw32-objdump -p "$work/firsttest-desktop.exe" | sed -n 's/.*DLL Name: //p'; }

rm -rf "$work"
WINDOWS_PREFIX=$dll_prefix "$source/scripts/build-windows.sh" "$work" >"$work.dll.log" 2>&1 ||
  fail "the build against $dll_prefix failed" "$work.dll.log"
grep -q "^==> found SDL 1.2.15: $dll_prefix/lib/libSDL.dll.a" "$work.dll.log" ||
  fail "it does not say which SDL it found" "$work.dll.log"
imports | grep -qx SDL.dll || fail "against DLLs, the program does not import SDL.dll"
imports | grep -qx SDL_ttf.dll || fail "against DLLs, the program does not import SDL_ttf.dll"

WINDOWS_PREFIX=$static_prefix "$source/scripts/build-windows.sh" "$work" >"$work.static.log" 2>&1 ||
  fail "the build against $static_prefix failed" "$work.static.log"
grep -q "configuring it afresh" "$work.static.log" ||
  fail "the new prefix did not give a fresh configure" "$work.static.log"
grep -q "^==> found SDL_ttf 2.0.11: $static_prefix/lib/libSDL_ttf.a" "$work.static.log" ||
  fail "it does not say which SDL_ttf it found" "$work.static.log"
if imports | grep -qiE '^(SDL|SDL_ttf|libfreetype-6)\.dll$'; then
  fail "against the static prefix, the program still imports $(imports | paste -sd' ')"
fi
rm -rf "$work" "$work".*.log
echo "one build folder went from $dll_prefix to $static_prefix, and its imports with it"
