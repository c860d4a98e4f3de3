#!/usr/bin/env bash
# Says whether the GP2X can run an ARM program: its Linux 2.4 speaks only the
# old ARM ABI, its C library's loader is /lib/ld-linux.so.2 and its ARM920T
# is an ARMv4T, so
#   - the ELF header's EABI version must be 0 (an old-ABI program),
#   - the program must be static or ask for /lib/ld-linux.so.2,
#   - its code may hold no instruction newer than ARMv4T (clz, blx, ldrd,
#     strd, pld and the rest of ARMv5 and later).
# Usage: check-device-binary.sh [--code-only] [--delete-if-rejected]
#                               [--stripped-from CHECKED] FILE
#   --code-only           check only the instructions (an object file, say)
#   --delete-if-rejected  remove FILE when it is rejected, so that a build
#                         that made it never leaves it to be copied
#   --stripped-from CHECKED  FILE is CHECKED stripped: when CHECKED (with its
#                         symbols) is accepted and FILE loads exactly as it
#                         does, FILE is accepted for it; else FILE is checked
# READELF names the readelf to use (any). The instructions are told apart
# by their encodings (lib/arm-code.pl), with no objdump.
# Exit status: 0 accepted, 1 rejected, 2 it could not be checked; nothing is
# removed unless it was rejected.
set -euo pipefail

undecided() {
  echo "$file: $1, so it was not checked" >&2
  exit 2
}

code_only=false delete=false checked=""
while [[ $# -gt 1 ]]; do
  case $1 in
  --code-only) code_only=true ;;
  --delete-if-rejected) delete=true ;;
  --stripped-from)
    checked=$2
    shift
    ;;
  *) break ;;
  esac
  shift
done
if [[ $# -ne 1 || ! -f $1 ]]; then
  echo "usage: $0 [--code-only] [--delete-if-rejected] [--stripped-from CHECKED] FILE" >&2
  exit 2
fi
file=$1
case $file in
-*) file=./$file ;; # not an option to readelf
esac

# Stripping changes nothing the loader reads: the stripped copy of an
# accepted program that loads byte for byte as it does is accepted with it,
# the exact answer, where a walk of the stripped code could only guess.
if [[ -n $checked ]] && ! $code_only &&
  perl "$(dirname "$0")/lib/same-loaded.pl" "$checked" "$file" &&
  "$0" "$checked" >/dev/null; then
  echo "$file: an old-ABI ARMv4T program the GP2X can run (it loads exactly as $checked, which was checked with its symbols)"
  exit 0
fi

readelf=${READELF:-readelf}
command -v "$readelf" >/dev/null || undecided "there is no $readelf"
header=$("$readelf" -h "$file" 2>/dev/null) || undecided "it is not an ELF file"
grep -q 'Machine:[[:space:]]*ARM$' <<<"$header" || undecided "it is not an ARM program"

reasons=()
big_endian=false
if grep -q 'Data:.*big endian' <<<"$header"; then
  big_endian=true
  reasons+=("it is big-endian ARM code; the GP2X's ARM920T runs little-endian programs only")
fi
if ! $code_only; then
  flags=$(sed -n 's/^ *Flags:[[:space:]]*\(0x[0-9a-f]*\).*/\1/p' <<<"$header")
  eabi=$((flags >> 24))
  if ((eabi != 0)); then
    reasons+=("it is an EABI program (EABI version $eabi, flags $flags); the GP2X's Linux 2.4 runs only old-ABI programs. Build it with an old-ABI compiler (GCC 4.1 or older for arm-*-linux-gnu: the Open2x toolchain, arm-open2x-linux-, or devkitGP2X, arm-linux-); no arm-*-linux-gnueabi* compiler can make a GP2X program")
  fi
  segments=$("$readelf" -l "$file" 2>/dev/null) ||
    undecided "$readelf cannot read its program headers"
  interpreter=$(sed -n 's/.*Requesting program interpreter: \(.*\)\]/\1/p' <<<"$segments")
  if [[ -n $interpreter && $interpreter != /lib/ld-linux.so.2 ]]; then
    reasons+=("it asks for the loader $interpreter; the GP2X has /lib/ld-linux.so.2. Link it statically (the default of the handheld-device build) or with the device's own C library")
  fi
fi

# The instructions, told from data and judged by lib/arm-code.pl: how it
# told them apart, then each kind the ARMv4T lacks with its count where it
# certainly runs, and each found only where code may be.
how="" found="" maybe=""
if ! $big_endian; then
  verdict=$(perl "$(dirname "$0")/lib/arm-code.pl" "$file") ||
    undecided "cannot tell its code from its data"
  how=$(head -n 1 <<<"$verdict")
  if [[ $how == "no code" ]]; then
    $code_only || undecided "it has no code sections"
    echo "$file: no code, so nothing the GP2X cannot run"
    exit 0
  fi
  found=$(tail -n +2 <<<"$verdict" | grep -v '^maybe' | head -n 12 | sed 's/\t\(.*\)/ (\1)/' |
    paste -sd';' - | sed 's/;/, /g') || true
  maybe=$(grep '^maybe' <<<"$verdict" | head -n 12 |
    sed 's/^maybe\t\(.*\)\t\(.*\)\t\(.*\)/\1 (\2, the first at \3)/' | paste -sd';' - | sed 's/;/, /g') || true
fi
if [[ -n $found ]]; then
  reasons+=("its code has instructions newer than the ARM920T's ARMv4T: $found (code told from data by $how). Build everything it links with -march=armv4t, with a C library made for the ARMv4T")
fi

# A dynamic program from a glibc 2.3 toolchain may ask for symbol versions
# the firmware's glibc 2.2.5 lacks.
if ! $code_only && [[ -n $interpreter ]]; then
  glibc=$({ "$readelf" -V "$file" 2>/dev/null || true; } | grep -o 'GLIBC_[0-9][0-9.]*' |
    sed 's/GLIBC_//' | sort -t. -k1,1n -k2,2n -k3,3n | tail -n 1) || true
  if [[ -n $glibc ]] && [[ $(printf '%s\n' "$glibc" 2.2.5 | sort -t. -k1,1n -k2,2n -k3,3n | tail -n 1) != 2.2.5 ]]; then
    echo "$file: warning: it needs glibc $glibc, and the GP2X's firmware may have only 2.2.5: link statically, or use the glibc 2.2.5 toolchain" >&2
  fi
fi

if ((${#reasons[@]} == 0)) && [[ -n $maybe ]]; then
  echo "$file: could not decide: where it may have code, but no path is certain to run it, it has instructions newer than the ARMv4T: $maybe; nothing it certainly runs is newer (code told from data by $how)" >&2
  exit 2
fi
if ((${#reasons[@]} == 0)); then
  kind=$($code_only && echo "ARMv4T code" || echo "an old-ABI ARMv4T program")
  echo "$file: $kind the GP2X can run (code told from data by $how)"
  exit 0
fi
echo "$file: the GP2X cannot run this:" >&2
for reason in "${reasons[@]}"; do
  echo "  - $reason" >&2
done
if $delete; then
  rm -f "$file"
  echo "  ($file removed)" >&2
fi
exit 1
