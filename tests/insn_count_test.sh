#!/bin/sh
# The benchmark's qemu plugin counts the instructions a program executes:
# the old-ABI fixture (tests/fixtures/oldabi_armv4t.S) executes six.
# Usage: insn_count_test.sh PLUGIN PROGRAM WORK-FILE
set -eu
plugin=$1 program=$2 out=$3
rm -f "$out"
QEMU_PLUGIN=file=$plugin,out=$out qemu-arm -cpu ti925t "$program" >/dev/null
count=$(cat "$out")
if [ "$count" != 6 ]; then
  echo "FAIL: the plugin counted $count instructions; the fixture executes 6" >&2
  exit 1
fi
echo "the plugin counted the fixture's 6 instructions"
