#!/usr/bin/env bash
# Builds static Windows (x86_64-w64-mingw32) libraries of SDL 1.2.15 and
# FreeType into a cached prefix, from Debian's source packages with Debian's
# patches. apt-get source gets a private apt folder whose deb-src entries are
# derived from this machine's own apt sources; the system's configuration is
# left alone. Kept in build/windows-deps until removed.
set -euo pipefail
cd "$(dirname "$0")/.."

deps=$PWD/build/windows-deps
prefix=$deps/prefix
host=x86_64-w64-mingw32
if [[ -f "$prefix/.complete" ]]; then
  echo "==> Windows libraries: $prefix (cached)"
  exit 0
fi

echo "==> source package lists, in $deps/apt"
apt_root=$deps/apt
rm -rf "$apt_root"
mkdir -p "$apt_root"/{sources.list.d,lists/partial,cache}
: >"$apt_root/status"
# deb lines become deb-src lines: the same archives, for source packages.
if [[ -f /etc/apt/sources.list ]]; then
  sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list >"$apt_root/sources.list"
else
  : >"$apt_root/sources.list"
fi
for file in /etc/apt/sources.list.d/*.sources; do
  [[ -e "$file" ]] && sed 's/^Types:.*/Types: deb-src/' "$file" >"$apt_root/sources.list.d/$(basename "$file")"
done
for file in /etc/apt/sources.list.d/*.list; do
  [[ -e "$file" ]] && sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$file" >"$apt_root/sources.list.d/$(basename "$file")"
done
apt_options=(
  -o "Dir::Etc::SourceList=$apt_root/sources.list"
  -o "Dir::Etc::SourceParts=$apt_root/sources.list.d"
  -o "Dir::State::Lists=$apt_root/lists"
  -o "Dir::State::status=$apt_root/status"
  -o "Dir::Cache=$apt_root/cache"
  -o APT::Sandbox::User=root
  -o Debug::NoLocking=true
)
apt-get "${apt_options[@]}" update -qq

src=$deps/src
rm -rf "$src"
mkdir -p "$src"
echo "==> downloading and unpacking Debian's libsdl1.2 and freetype sources"
(cd "$src" && apt-get "${apt_options[@]}" source -qq libsdl1.2 freetype >/dev/null 2>&1)
jobs=$(nproc)

echo "==> building SDL 1.2 for $host"
(cd "$src"/libsdl1.2-*/ &&
  ./configure -q --host=$host --prefix="$prefix" --enable-static --disable-shared \
    >/dev/null &&
  make -s -j "$jobs" >/dev/null 2>&1 && make -s install >/dev/null 2>&1)

echo "==> building FreeType for $host"
(cd "$src"/freetype-*/ &&
  ./configure -q --host=$host --prefix="$prefix" --enable-static --disable-shared \
    --without-zlib --without-bzip2 --without-png --without-harfbuzz --without-brotli \
    >/dev/null &&
  make -s -j "$jobs" >/dev/null 2>&1 && make -s install >/dev/null 2>&1)

touch "$prefix/.complete"
echo "==> Windows libraries: $prefix"
