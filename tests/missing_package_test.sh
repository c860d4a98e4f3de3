#!/usr/bin/env bash
# The Windows package's suite given a build folder that holds no package,
# with TMPDIR a folder of someone's files: it fails at once, saying what is
# missing, and leaves that folder as it was.
# Usage: missing_package_test.sh WINDOWS-TESTS WORK
set -euo pipefail
tests=$1 work=$2
rm -rf "$work"
mkdir -p "$work/empty-build" "$work/tmp"
echo "someone's notes" >"$work/tmp/notes.txt"
before=$(ls -A "$work/tmp")

status=0
TMPDIR=$work/tmp FIRSTTEST_WINDOWS_DLL_BUILD=$work/empty-build \
  "$tests" --gtest_filter='WindowsPackage.*' >"$work/output.txt" 2>&1 || status=$?
if ((status == 0)); then
  echo "the suite passed without a package" >&2
  exit 1
fi
if [[ ! -d "$work/tmp" || "$(ls -A "$work/tmp")" != "$before" ]]; then
  echo "TMPDIR held [$before], now [$(ls -A "$work/tmp" 2>&1)]" >&2
  exit 1
fi
if ! grep -q "$work/empty-build is configured to make no package" "$work/output.txt"; then
  echo "the suite did not say what is missing:" >&2
  cat "$work/output.txt" >&2
  exit 1
fi
rm -rf "$work"
echo "failed at once, saying what is missing, and left TMPDIR as it was"
