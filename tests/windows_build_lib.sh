# What the tests of scripts/build-windows.sh share. Sourced with the
# arguments SOURCE-DIR WORK-DIR DLL-BUILD STATIC-BUILD: sets source, work,
# dll_prefix and static_prefix (the prefixes those two builds were made
# with).
source=$1 work=$2
prefix_of() { sed -n 's/^WINDOWS_PREFIX:PATH=//p' "$1/CMakeCache.txt"; }
dll_prefix=$(prefix_of "$3") static_prefix=$(prefix_of "$4")

# fail MESSAGE [LOG]: says MESSAGE, shows LOG, and ends the test.
fail() {
  echo "FAIL: $1" >&2
  [[ -f ${2:-} ]] && cat "$2" >&2
  exit 1
}
