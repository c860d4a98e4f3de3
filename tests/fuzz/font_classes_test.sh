#!/usr/bin/env bash
# Each kind of font FreeType opens here, sound and unsafe, for one target's
# texts: SDL_ttf's own calls without the check say whether it draws the
# font safely (a write before a text's buffer faults, as in the fuzzer); the
# program's check must then draw every sound scalable font and refuse every
# unsafe one and every bitmap font (BDF, PCF, bitmap-only sfnt), never
# faulting.
# Usage: font_classes_test.sh FUZZER CLASSES-FOLDER WORK
set -uo pipefail
fuzzer=$1 classes=$2 work=$3
rm -rf "$work"
mkdir -p "$work/data"
cd "$work" || exit 2
failures=0 checked=0
for font in "$classes"/*; do
  name=$(basename "$font")
  FIRSTTEST_FUZZ_UNCHECKED=1 "$fuzzer" "$font" >unchecked.log 2>&1
  unchecked=$?
  FIRSTTEST_FUZZ_VERDICT=1 "$fuzzer" "$font" >checked.log 2>&1
  status=$?
  # libFuzzer runs an input a second time when it suspects a leak: both
  # runs must agree.
  verdict=$(sed -n 's/^verdict: //p' checked.log | sort -u)
  case $name in
  sound-bitmap.*) want=refused truth=0 ;;
  sound-*) want=drawn truth=0 ;;
  unsafe-*) want=refused truth=1 ;;
  *) continue ;;
  esac
  checked=$((checked + 1))
  if { ((truth == 0)) && ((unchecked != 0)); } || { ((truth == 1)) && ((unchecked == 0)); }; then
    echo "FAIL $name: without the check SDL_ttf $( ((unchecked == 0)) && echo drew it safely || echo faulted), not as the fixture means"
    failures=$((failures + 1))
  elif ((status != 0)) || [[ $verdict != "$want" ]]; then
    echo "FAIL $name: the check said '${verdict:-nothing}' (status $status), want $want"
    tail -n 5 checked.log
    failures=$((failures + 1))
  else
    echo "ok   $name: $want"
  fi
done
cd / && rm -rf "$work"
if ((checked == 0)); then
  echo "no fonts in $classes" >&2
  exit 2
fi
echo "$((checked - failures)) of $checked fonts as they should be"
((failures == 0))
