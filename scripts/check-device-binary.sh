#!/usr/bin/env bash
# Says whether the GP2X can run an ARM program: its Linux 2.4 speaks only the
# old ARM ABI, its C library's loader is /lib/ld-linux.so.2 and its ARM920T
# is an ARMv4T, so
#   - the ELF header's EABI version must be 0 (an old-ABI program),
#   - the program must be static or ask for /lib/ld-linux.so.2,
#   - its code may hold no instruction newer than ARMv4T (clz, blx, ldrd,
#     strd, pld and the rest of ARMv5 and later).
# Usage: check-device-binary.sh [--code-only] [--delete-if-rejected] FILE
#   --code-only           check only the instructions (an object file, say)
#   --delete-if-rejected  remove FILE when it is rejected, so that a build
#                         that made it never leaves it to be copied
# READELF and OBJDUMP name the tools (any readelf; an objdump that knows
# ARM: your toolchain's, or Debian's arm-linux-gnueabi-objdump).
# Exit status: 0 accepted, 1 rejected, 2 it could not be checked.
set -euo pipefail

code_only=false delete=false
while [[ $# -gt 1 ]]; do
  case $1 in
  --code-only) code_only=true ;;
  --delete-if-rejected) delete=true ;;
  *) break ;;
  esac
  shift
done
if [[ $# -ne 1 || ! -f $1 ]]; then
  echo "usage: $0 [--code-only] [--delete-if-rejected] FILE" >&2
  exit 2
fi
file=$1

readelf=${READELF:-readelf}
objdump=${OBJDUMP:-}
if [[ -z $objdump ]]; then
  for candidate in arm-linux-gnueabi-objdump arm-open2x-linux-objdump arm-linux-objdump objdump; do
    if command -v "$candidate" >/dev/null && "$candidate" -i 2>/dev/null | grep -q '^ *arm$'; then
      objdump=$candidate
      break
    fi
  done
fi
if [[ -z $objdump ]]; then
  echo "$file: no objdump that knows ARM; set OBJDUMP to your toolchain's" >&2
  exit 2
fi

header=$("$readelf" -h "$file" 2>/dev/null) || {
  echo "$file: not an ELF file" >&2
  exit 2
}
if ! grep -q 'Machine:[[:space:]]*ARM$' <<<"$header"; then
  echo "$file: not an ARM program" >&2
  exit 2
fi

reasons=()
if ! $code_only; then
  flags=$(sed -n 's/^ *Flags:[[:space:]]*\(0x[0-9a-f]*\).*/\1/p' <<<"$header")
  eabi=$((flags >> 24))
  if ((eabi != 0)); then
    reasons+=("it is an EABI program (EABI version $eabi, flags $flags); the GP2X's Linux 2.4 runs only old-ABI programs. Build it with an old-ABI compiler (GCC 4.1 or older for arm-*-linux-gnu: the Open2x toolchain, arm-open2x-linux-, or devkitGP2X, arm-linux-); no arm-*-linux-gnueabi* compiler can make a GP2X program")
  fi
  interpreter=$("$readelf" -l "$file" 2>/dev/null |
    sed -n 's/.*Requesting program interpreter: \(.*\)\]/\1/p')
  if [[ -n $interpreter && $interpreter != /lib/ld-linux.so.2 ]]; then
    reasons+=("it asks for the loader $interpreter; the GP2X has /lib/ld-linux.so.2. Link it statically (the default of the handheld-device build) or with the device's own C library")
  fi
fi

# Which words of the code sections are instructions is told apart by
# lib/arm-code.pl (mapping symbols where the program has them, else by
# following its code from the entry point), not by objdump: old objdumps
# ignore mapping symbols and stripped programs have none, so literal pools
# would pass for instructions. objdump only names the instructions, in raw
# images of the code with every data word zeroed.
images=$(mktemp -d)
trap 'rm -rf "$images"' EXIT
how=$(perl "$(dirname "$0")/lib/arm-code.pl" "$file" "$images/arm" "$images/thumb") || {
  echo "$file: cannot tell its code from its data, so it was not checked" >&2
  exit 2
}
disassemble() {
  "$objdump" -D -b binary -m arm -EL "$@" 2>/dev/null
}
# Mnemonics of ARMv5 and later, in ARM and Thumb code, each with an optional
# condition: VFP's one by one in both spellings (pre-UAL fadds, UAL vadd),
# since FPA's (fltd, fixz, adfd), which the GP2X's Linux emulates, start with
# f too.
newer='clz|blx|ldrd|strd|pld|pldw|pli|bkpt|qd?add|qd?sub|smla(bb|bt|tb|tt|wb|wt|dx?|ldx?|lbb|lbt|ltb|ltt|sdx?|lsdx?)|smul(bb|bt|tb|tt|wb|wt)|smm(ul|la|ls)r?|smuadx?|smusdx?|mcrr2?|mrrc2?|cdp2|ldc2l?|stc2l?|mcr2|mrc2|ldrex[bhd]?|strex[bhd]?|clrex|rev|rev16|revsh|rbit|[su]xta?(b|h|b16)|movw|movt|dmb|dsb|isb|sev|wfe|wfi|yield|sel|[su]sat(16)?|pkh(bt|tb)|cps(ie|id)?|srs(ia|ib|da|db)?|rfe(ia|ib|da|db)?|setend|umaal|mls|[su]div|bfi|bfc|[su]bfx|[su]h?q?(add|sub|asx|sax|addsubx|subaddx)(8|16)?|usada?8|cbn?z|it[te]*|tb[bh]|v[a-z0-9.]*'
vfp='f(abs|add|cpy|div|mac|msc|mul|neg|nmac|nmsc|nmul|sqrt|sub|const|ld|st)[sd]|fcmpe?z?[sd]|fcvt(ds|sd)|f(ld|st)m(ia|db|fd|ea)[sdx]|fm(dhr|dlr|drr|rdh|rdl|rrd|rrs|rs|rx|sr|srr|xr|stat)|f(si|ui)to[sd]|fto[su]iz?[sd]|f(sh|sl|uh|ul)to[sd]|fto(sh|sl|uh|ul)[sd]'
conditions='(eq|ne|cs|hs|cc|lo|mi|pl|vs|vc|hi|ls|ge|lt|gt|le|al)'
found=$({
  disassemble "$images/arm"
  disassemble -M force-thumb "$images/thumb"
} | awk -F'\t' -v base="^($newer|$vfp)\$" -v suffix="$conditions?(\\.[wn])?\$" \
  -v infix="^(ldr|str)$conditions(d)\$" '
    /^ *[0-9a-f]+:\t/ && NF >= 3 {
      split($3, words, " ")
      mnemonic = tolower(words[1])
      bare = mnemonic
      sub(suffix, "", bare)
      # binutils 2.16 spells a conditional ldrd ldreqd
      if (match(mnemonic, infix)) bare = substr(mnemonic, 1, 3) "d"
      if (bare ~ base) count[bare]++
      else if (mnemonic ~ base) count[mnemonic]++
    }
    END { for (m in count) printf "%s (%d)\n", m, count[m] }' |
  sort -t'(' -k2 -rn | head -n 12 | paste -sd' ' | sed 's/) /), /g') || true
if [[ -n $found ]]; then
  reasons+=("its code has instructions newer than the ARM920T's ARMv4T: $found (code told from data by $how). Build everything it links with -march=armv4t, with a C library made for the ARMv4T")
fi

# A dynamic program from a glibc 2.3 toolchain may ask for symbol versions
# the firmware's glibc 2.2.5 lacks.
if ! $code_only && [[ -n $interpreter ]]; then
  glibc=$("$readelf" -V "$file" 2>/dev/null | grep -o 'GLIBC_[0-9][0-9.]*' |
    sed 's/GLIBC_//' | sort -t. -k1,1n -k2,2n -k3,3n | tail -n 1) || true
  if [[ -n $glibc ]] && [[ $(printf '%s\n' "$glibc" 2.2.5 | sort -t. -k1,1n -k2,2n -k3,3n | tail -n 1) != 2.2.5 ]]; then
    echo "$file: warning: it needs glibc $glibc, and the GP2X's firmware may have only 2.2.5: link statically, or use the glibc 2.2.5 toolchain" >&2
  fi
fi

if ((${#reasons[@]} == 0)); then
  kind=$($code_only && echo "ARMv4T code" || echo "an old-ABI ARMv4T program")
  echo "$file: $kind the GP2X can run"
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
