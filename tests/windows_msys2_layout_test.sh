#!/usr/bin/env bash
# scripts/build-windows.sh against a prefix laid out as MSYS2's mingw64
# folder, made from CI's two prefixes: static libraries beside the import
# libraries, pkg-config files and sdl-config naming /mingw64 (a folder of
# the Windows machine) and FreeType's naming the libraries it was built with,
# which the prefix does not hold, and bin/ with DLLs the program does not
# need. The program must link against the DLLs, and the package must hold
# exactly the DLLs it imports, stripped, while the prefix's own DLLs, with
# their symbols as a user's builds have them, stay as they were.
# Usage: windows_msys2_layout_test.sh SOURCE-DIR WORK-DIR DLL-BUILD STATIC-BUILD
set -euo pipefail
# shellcheck source=tests/windows_build_lib.sh
source "$(dirname "$0")/windows_build_lib.sh"

rm -rf "$work"
mingw64=$work/msys64/mingw64
mkdir -p "$mingw64"
cp -a "$dll_prefix/." "$mingw64/"
cp -a "$static_prefix"/lib/*.a "$mingw64/lib/"
sed -i "s|$dll_prefix|/mingw64|g" "$mingw64"/lib/pkgconfig/*.pc "$mingw64/bin/sdl-config"
sed -i 's|^Requires.private:.*|Requires.private: zlib, bzip2, libpng, harfbuzz, libbrotlidec|' \
  "$mingw64/lib/pkgconfig/freetype2.pc"
# shellcheck disable=SC2016 # ${prefix} and ${libdir} are pkg-config's
for module in zlib bzip2 libpng harfbuzz libbrotlidec; do
  printf 'prefix=/mingw64\nlibdir=${prefix}/lib\nName: %s\nDescription: %s\nVersion: 1\nLibs: -L${libdir} -l%s\n' \
    "$module" "$module" "${module#lib}" >"$mingw64/lib/pkgconfig/$module.pc"
done
cp "$(dirname "$(x86_64-w64-mingw32-gcc -print-libgcc-file-name)")/libgomp-1.dll" "$mingw64/bin/"

# stripped FILE: whether it has neither symbols nor debugging sections.
stripped() {
  local headers
  headers=$(x86_64-w64-mingw32-objdump -h -t "$1")
  ! grep -qE '^\[ *[0-9]+\]\(sec| \.debug_' <<<"$headers"
}
! stripped "$mingw64/bin/SDL_ttf.dll" || fail "the prefix's SDL_ttf.dll has no symbols to strip"
(cd "$mingw64/bin" && sha256sum -- *.dll) >"$work/prefix-dlls.sha256"

build=$work/build
WINDOWS_PREFIX=$mingw64 "$source/scripts/build-windows.sh" "$build" >"$work/build.log" 2>&1 ||
  fail "the build against an MSYS2-like prefix failed" "$work/build.log"
grep -q "^==> found SDL 1.2.15: $mingw64/lib/libSDL.dll.a" "$work/build.log" ||
  fail "it did not take the prefix's DLLs" "$work/build.log"

package=$build/firsttest-1.0.0-windows-dlls.zip
packaged=$(unzip -Z1 "$package" | sed -n 's|^[^/]*/\([^/]*\.dll\)$|\1|p' | sort | paste -sd' ')
[[ $packaged == "SDL.dll SDL_ttf.dll libfreetype-6.dll" ]] ||
  fail "the package holds the DLLs $packaged"
(cd "$mingw64/bin" && sha256sum --quiet -c "$work/prefix-dlls.sha256") ||
  fail "packaging changed the prefix's own DLLs"
mkdir "$work/unpacked"
unzip -q "$package" -d "$work/unpacked"
for dll in "$work"/unpacked/*/*.dll; do
  stripped "$dll" || fail "the package's $(basename "$dll") is not stripped"
done
rm -rf "$work"
echo "built against an MSYS2-like prefix; the package holds $packaged, stripped, and the prefix's DLLs are as they were"
