#!/usr/bin/env bash
# Makes an emulation sysroot for the handheld build from Debian's armel
# packages of SDL 1.2 and SDL_ttf 2.0 (runtime and -dev, with what they need;
# FreeType's -dev, which the program calls too; and the static zlib, for the
# device-like sysroot's FreeType),
# without installing anything into the system: apt downloads them with a
# private state and cache, armel as its only architecture, and each package
# is unpacked with dpkg-deb -x. Kept in build/sysroot-armel until this
# script changes.
#
# Debian's armel is ARMv5TE with a Linux 3.2 C library: what is built against
# this runs under qemu-arm, not on the GP2X itself.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/steps.sh

sysroot=$(realpath -m "${1:-build/sysroot-armel}")
apt_root=build/apt-armel
log=$PWD/build/sysroot-armel.log
# The libraries with everything they need at run time; of the -dev packages
# only the headers and link names, since the cross compiler has its own C
# library and nothing here compiles against X11 or PulseAudio.
runtime=(libsdl1.2debian libsdl-ttf2.0-0 libstdc++6 libgcc-s1 libc6)
development=(libsdl1.2-dev libsdl-ttf2.0-dev libfreetype-dev zlib1g-dev)
stamp=$(cache_stamp "" "$0" scripts/lib/steps.sh)

if is_cached "$sysroot" "$stamp"; then
  echo "==> armel sysroot: $sysroot (cached)"
  exit 0
fi

rm -f "$log"
mkdir -p "$apt_root"/{sources.list.d,lists/partial,archives/partial}
: >"$apt_root/status"
: >"$apt_root/sources.list"
# The machine's own Debian sources, as they stand.
[[ -f /etc/apt/sources.list ]] && cp /etc/apt/sources.list "$apt_root/sources.list"
cp /etc/apt/sources.list.d/*.sources "$apt_root/sources.list.d/" 2>/dev/null || true
cp /etc/apt/sources.list.d/*.list "$apt_root/sources.list.d/" 2>/dev/null || true
apt_options=(
  -o "Dir::Etc::SourceList=$PWD/$apt_root/sources.list"
  -o "Dir::Etc::SourceParts=$PWD/$apt_root/sources.list.d"
  -o "Dir::State::Lists=$PWD/$apt_root/lists"
  -o "Dir::State::status=$PWD/$apt_root/status"
  -o "Dir::Cache=$PWD/$apt_root/cache"
  -o "Dir::Cache::archives=$PWD/$apt_root/archives"
  -o APT::Architecture=armel
  -o APT::Architectures=armel
  -o APT::Sandbox::User=root
  -o Debug::NoLocking=true
)
mkdir -p "$apt_root/cache"
step "$log" "armel package lists, in $apt_root (log: $log)" apt-get "${apt_options[@]}" update
step "$log" "downloading armel packages: ${runtime[*]} (and what they need)" \
  apt-get "${apt_options[@]}" install --download-only --no-install-recommends -y "${runtime[@]}"
step "$log" "downloading armel packages: ${development[*]}" \
  bash -c 'cd "$1" && shift && apt-get "$@"' _ "$apt_root/archives" \
  "${apt_options[@]}" download "${development[@]}"

echo "==> unpacking into $sysroot"
rm -rf "$sysroot"
mkdir -p "$sysroot"
count=0
for deb in "$apt_root"/archives/*.deb; do
  dpkg-deb -x "$deb" "$sysroot"
  count=$((count + 1))
done
# Absolute symbolic links would point into the host: point them inside.
find "$sysroot" -type l -lname '/*' | while read -r link; do
  ln -sfn "$sysroot$(readlink "$link")" "$link"
done
echo "$stamp" >"$sysroot/.complete"
echo "==> armel sysroot: $sysroot ($count packages, $(du -sh "$sysroot" | cut -f1))"
