#!/usr/bin/env bash
# Measures the frame loop of both targets under SDL's dummy video driver, for
# the native build and for the ARM build under qemu-arm, and prints a table
# (bench/frame_loop_bench.cpp says how each column is taken); then the
# instructions the static ARM build, linked as for the device, executes from
# its start to its first flip, and the font check's share of them; then what
# the font check adds to the start for the shipped font, the largest font
# Debian ships (Noto Serif CJK Bold, from fonts-noto-cjk, downloaded, not
# installed) and the shipped font with 65,535 character map records; then
# the time and memory the device check takes for programs that
# bench/device_check_inputs.py writes (and for the largest genuine GP2X
# program, where FIRSTTEST_GP2X_PROGRAMS names their folder).
#   scripts/bench.sh [FRAMES [PAIRS [COUNTED [LONG-RUN-FRAMES]]]]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/steps.sh
frames=${1:-5000}
pairs=${2:-15}
counted=${3:-500}
long=${4:-300000}

scripts/install-deps.sh bench >&2
scripts/make-armel-sysroot.sh >&2
scripts/make-device-sysroot.sh >&2
debian_sources qemu=include/qemu/qemu-plugin.h >&2
echo "==> building build/native and build/handheld-emu" >&2
cmake --preset native -DFIRSTTEST_QEMU_PLUGIN_INCLUDE="$PWD/build/debian-src/qemu/include/qemu" >/dev/null
cmake --build --preset native -j "$(nproc)" --target frame_loop_bench qemu_insn_count \
  font_check_bench_handheld font_check_bench_desktop >/dev/null
cmake --preset handheld-emu >/dev/null
cmake --build --preset handheld-emu -j "$(nproc)" >/dev/null
cmake --preset handheld-emu-static >/dev/null
cmake --build --preset handheld-emu-static -j "$(nproc)" --target firsttest-hooked \
  font_check_bench_handheld >/dev/null

echo "Taken $(date -u +%Y-%m-%d) on $(nproc) x $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1): $frames frames a run, $pairs pairs; instructions from runs of $counted and $((2 * counted)) frames:"
echo
echo "| build | target | program (frames/s) | floor: fill + flip (frames/s) | floor: + text (frames/s) | program / text floor, time: median (lowest–highest) | instructions a frame: program | instructions a frame: text floor | program / text floor, instructions | GP2X estimate (frames/s) | start to first flip (ms) | peak RSS (KB) |"
echo "|---|---|---|---|---|---|---|---|---|---|---|---|"
bench=build/native/bench/frame_loop_bench
$bench native "$frames" "$pairs" "$counted"
arm=$PWD/build/handheld-emu
FIRSTTEST_PROGRAM_DIR=$arm FIRSTTEST_HOOKS=$arm/tests/libfirsttest_hooks.so \
  FIRSTTEST_LAUNCHER=$arm/run-under-qemu \
  FIRSTTEST_QEMU_PLUGIN=$PWD/build/native/libqemu_insn_count.so \
  $bench "ARM, qemu-arm" "$frames" "$pairs" "$counted"
echo
echo "Memory over a long run (native):"
$bench native "$frames" 1 0 "$long" | sed -n '/RSS after/,$p'

# counted NAME PROGRAM ARGUMENT...: the ARM instructions PROGRAM executes
# under qemu-arm, run in $startup with SDL's dummy drivers.
plugin=$PWD/build/native/libqemu_insn_count.so
static=$PWD/build/handheld-emu-static
startup=$PWD/build/bench-startup
counted() {
  (cd "$startup" && env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    QEMU_PLUGIN="file=$plugin,out=$startup/$1.count" qemu-arm -cpu arm926 "${@:2}" >/dev/null) &&
    cat "$startup/$1.count"
}
rm -rf "$startup" && mkdir -p "$startup/data"
cp build/native/data/arial.ttf "$startup/data/"
program=$(FIRSTTEST_HOOK_END_AT_FIRST_FLIP=1 counted program "$static/tests/firsttest-hooked")
opened=$(counted opened "$static/bench/font_check_bench_handheld" data/arial.ttf once opened)
checked=$(counted checked "$static/bench/font_check_bench_handheld" data/arial.ttf once checked)
rm -rf "$startup"
echo
echo "Start-up of the static ARM build (the handheld's texts, the shipped font, qemu-arm):"
awk -v program="$program" -v check=$((checked - opened)) 'BEGIN {
  printf "- %d instructions from its start to its first flip, the font check %d of them (%.1f %%): about %.2f ms on the GP2X'"'"'s 200 MHz ARM920T at 1.5 cycles an instruction\n",
    program, check, 100 * check / program, check * 1.5 / 200e3 }'

fonts=build/bench-fonts
if [[ ! -f $fonts/NotoSerifCJK-Bold.ttc ]]; then
  echo "==> downloading fonts-noto-cjk" >&2
  rm -rf "$fonts" && mkdir -p "$fonts/deb"
  (cd "$fonts/deb" && apt-get download fonts-noto-cjk >/dev/null 2>&1)
  dpkg-deb --fsys-tarfile "$fonts"/deb/*.deb |
    tar -xO ./usr/share/fonts/opentype/noto/NotoSerifCJK-Bold.ttc >"$fonts/NotoSerifCJK-Bold.ttc.part"
  mv "$fonts/NotoSerifCJK-Bold.ttc.part" "$fonts/NotoSerifCJK-Bold.ttc"
  rm -rf "$fonts/deb"
fi
shipped=build/native/data/arial.ttf
/usr/bin/python3 bench/many_cmap_records.py "$shipped" "$fonts/many-cmap-records.ttf"
echo
echo "Font check, medians of 31 runs in turns:"
for font in "$shipped" "$fonts/NotoSerifCJK-Bold.ttc" "$fonts/many-cmap-records.ttf"; do
  for target in handheld desktop; do
    echo "==> measuring the font check: $target, ${font##*/}" >&2
    echo "- $target: $(build/native/bench/font_check_bench_$target "$font")"
  done
done

inputs=build/bench-device
echo "==> writing and building the device check's inputs in $inputs" >&2
rm -rf "$inputs" && mkdir -p "$inputs"
/usr/bin/python3 bench/device_check_inputs.py "$inputs" 64 4 16000
# shellcheck disable=SC2054 # -Wa,-meabi=gnu is one option
arm=(arm-linux-gnueabi-gcc -march=armv4t -Wa,-meabi=gnu)
"${arm[@]}" -nostdlib -static -o "$inputs/code-64" "$inputs/code-64.S"
"${arm[@]}" -nostdlib -static -o "$inputs/calls-4" "$inputs/calls-4.S"
"${arm[@]}" -c -o "$inputs/sections-16000.o" "$inputs/sections-16000.S"
rm "$inputs"/*.S
arm-linux-gnueabi-strip -o "$inputs/code-64.stripped" "$inputs/code-64"
echo
echo "Device check, time and peak memory:"
# measure WHAT FILE [OPTION]: a line of what the check took for FILE.
measure() {
  local took
  took=$(/usr/bin/time -f '%e s, %M KB' scripts/check-device-binary.sh "${@:3}" "$2" 2>&1 >/dev/null | tail -n 1)
  echo "- $1 ($(($(stat -c %s "$2") / 1048576)) MB file): $took"
}
genuine=${FIRSTTEST_GP2X_PROGRAMS:-}/gmenu2x
[[ -f $genuine ]] && measure "gmenu2x, the largest genuine program (1.3 MB of code)" "$genuine"
measure "64 MB of code, with its symbols" "$inputs/code-64"
measure "64 MB of code, stripped" "$inputs/code-64.stripped"
measure "4 MB of nothing but calls" "$inputs/calls-4"
measure "an object of 16,000 one-function sections" "$inputs/sections-16000.o" --code-only
