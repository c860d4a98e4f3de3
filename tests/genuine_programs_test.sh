#!/usr/bin/env bash
# The device check over programs, libraries and objects that the GP2X's own
# toolchains made (a folder of them, with more/ beside): each runs on a
# GP2X, so each must be accepted, as it is, stripped as programs ship and,
# for a program or library, without section headers as sstrip leaves it;
# an object (with --code-only) that has no code may say so, and one
# stripped of its symbols may say it could not decide, since nothing in it
# is certain to run.
# Usage: genuine_programs_test.sh CHECK STRIP FOLDER WORK
set -uo pipefail
check=$1 strip=$2 folder=$3 work=$4
rm -rf "$work"
mkdir -p "$work"
files=()
for file in "$folder"/* "$folder"/more/*; do
  [[ -f $file ]] && [[ $(head -c 4 "$file") == $'\x7fELF' ]] && files+=("$file")
done
if ((${#files[@]} == 0)); then
  echo "no ELF files in $folder" >&2
  exit 2
fi
# judge FILE: the check's verdict on FILE and on a stripped copy (and one
# without section headers), a line each.
judge() {
  local file=$1 options=() copy copies
  copy=$work/$(basename "$file").stripped
  copies=("$file" "$copy")
  if readelf -h "$file" | grep -q 'Type:[[:space:]]*REL'; then
    options=(--code-only)
  else
    copies+=("$work/$(basename "$file").sstripped")
    cp "$file" "${copies[2]}"
    printf '\0\0' | dd of="${copies[2]}" bs=1 seek=48 conv=notrunc status=none # e_shnum
  fi
  "$strip" -o "$copy" "$file" || {
    echo "FAIL $file: $strip failed"
    return
  }
  for each in "${copies[@]}"; do
    said=$("$check" "${options[@]}" "$each" 2>&1 | tr '\n' ' '; exit "${PIPESTATUS[0]}")
    status=$?
    if ((status == 0)); then
      echo "ok   $each"
    elif ((status == 2)) && ((${#options[@]})) && [[ $each == "$copy" ]] &&
      [[ $said == *"none of its code is certain to run"* ]]; then
      echo "ok   $each (an object without symbols: could not decide)"
    else
      echo "FAIL $each (status $status): $said"
    fi
  done
}
export -f judge
export check strip work
results=$(printf '%s\0' "${files[@]}" | xargs -0 -n 1 -P "$(nproc)" bash -c 'judge "$1"' judge)
cd / && rm -rf "$work"
grep '^FAIL' <<<"$results"
failed=$(grep -c '^FAIL' <<<"$results")
echo "$(($(wc -l <<<"$results") - failed)) of $(wc -l <<<"$results") accepted"
((failed == 0))
