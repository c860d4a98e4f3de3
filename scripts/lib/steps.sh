# Shared by the scripts (sourced): steps whose output goes to a log file, and
# Debian's source packages fetched without touching the system's apt set-up.

# step LOG WHAT COMMAND...: runs COMMAND with its output appended to LOG. On a
# failure it names the step, shows the end of LOG and stops the script.
step() {
  local log=$1 what=$2
  shift 2
  echo "==> $what"
  mkdir -p "$(dirname "$log")"
  echo "==> $what: $*" >>"$log"
  if ! "$@" >>"$log" 2>&1; then
    echo "error: $what failed; the end of $log:" >&2
    tail -n 40 "$log" >&2
    exit 1
  fi
}

# build_source LOG PACKAGE NAME WORK CONFIGURE-OPTIONS...: builds a copy of a
# fetched source package in WORK/PACKAGE with its configure script, and
# installs it where the options' --prefix says.
build_source() {
  local log=$1 package=$2 name=$3 work=$4
  shift 4
  rm -rf "${work:?}/$package"
  cp -a "$(debian_source_dir "$package")" "$work/$package"
  step "$log" "configuring $name (log: $log)" \
    bash -c 'cd "$1" && shift && ./configure "$@"' _ "$work/$package" "$@"
  step "$log" "building $name" make -C "$work/$package" -j "$(nproc)"
  step "$log" "installing $name" make -C "$work/$package" install
}

# build_sdl_ttf LOG NAME WORK PREFIX CONFIGURE-OPTIONS...: SDL_ttf's library
# alone (its demo programs are of no use here), from Debian's source in
# WORK, against the FreeType in PREFIX and installed there. FreeType's
# freetype-config asks pkg-config, which must look in PREFIX and not on
# this machine.
build_sdl_ttf() {
  local log=$1 name=$2 work=$3 prefix=$4
  shift 4
  rm -rf "${work:?}/sdl-ttf2.0"
  cp -a "$(debian_source_dir sdl-ttf2.0)" "$work/sdl-ttf2.0"
  step "$log" "configuring $name (log: $log)" env PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" \
    bash -c 'cd "$1" && shift && ./configure "$@"' _ "$work/sdl-ttf2.0" \
    --prefix="$prefix" --with-freetype-prefix="$prefix" "$@"
  step "$log" "building $name" make -C "$work/sdl-ttf2.0" -j "$(nproc)" libSDL_ttf.la
  step "$log" "installing $name" make -C "$work/sdl-ttf2.0" install-libLTLIBRARIES \
    install-libSDL_ttfincludeHEADERS install-pkgconfigDATA
}

# install_licenses PREFIX: SDL's and FreeType's licences, and which source
# SDL was built from, into PREFIX/share/licenses/{SDL,FreeType}, where a
# prefix keeps them and the build takes the packages' notices from; with
# the notices of parts of theirs under licences of their own: SDL's YUV
# code (SDL_yuv_sw.c's comment), FreeType's BDF and PCF drivers (their
# READMEs) and the copy of zlib it carries (its zlib.h).
install_licenses() {
  local licenses=$1/share/licenses dsc sdl freetype
  sdl=$(debian_source_dir libsdl1.2) freetype=$(debian_source_dir freetype)
  mkdir -p "$licenses/SDL" "$licenses/FreeType"
  cp "$sdl/COPYING" "$licenses/SDL/"
  dsc=$(basename "$(ls "$PWD"/build/debian-src/libsdl1.2/*.dsc)" .dsc)
  echo "Debian's source package libsdl1.2, version ${dsc#*_} (apt-get source libsdl1.2=${dsc#*_})" \
    >"$licenses/SDL/SOURCE"
  sed -n '/^\/\* This code was derived from code carrying/,/\*\//p' \
    "$sdl/src/video/SDL_yuv_sw.c" >"$licenses/SDL/YUV-NOTICE"
  cp "$freetype/docs/FTL.TXT" "$licenses/FreeType/"
  cp "$freetype/src/bdf/README" "$licenses/FreeType/BDF-README"
  cp "$freetype/src/pcf/README" "$licenses/FreeType/PCF-README"
  cp "$freetype/src/gzip/zlib.h" "$licenses/FreeType/zlib.h"    # its copy of zlib
}

# cache_stamp "PACKAGE..." FILE...: what a cached result is made from: the
# versions of the Debian sources it builds (fetched by debian_sources first)
# and the files, the scripts that make it.
cache_stamp() {
  local package
  {
    for package in $1; do
      cat "$PWD/build/debian-src/$package.complete"
    done
    shift
    cat "$@"
  } | sha256sum | cut -d' ' -f1
}

# is_cached DIR STAMP: whether DIR was made, and from what STAMP says.
is_cached() {
  [[ -f "$1/.complete" && "$(cat "$1/.complete")" == "$2" ]]
}

# debian_sources PACKAGE...: unpacks Debian's source packages, with Debian's
# patches, into build/debian-src (cached) and prints nothing else. A
# PACKAGE=FILE takes only that file of the package's upstream source, into
# build/debian-src/PACKAGE/FILE. apt-get source gets a private apt folder
# whose deb-src entries come from this machine's own apt sources; the
# system's configuration is left alone.
debian_sources() {
  local root=$PWD/build/debian-src
  local apt_root=$root/apt log=$root/fetch.log
  local wanted=()
  local package
  for package in "$@"; do
    [[ -f "$root/${package%%=*}.complete" ]] || wanted+=("$package")
  done
  ((${#wanted[@]} > 0)) || return 0
  rm -rf "$apt_root"
  mkdir -p "$apt_root"/{sources.list.d,lists/partial,cache}
  : >"$apt_root/status"
  # deb lines become deb-src lines: the same archives, for source packages.
  if [[ -f /etc/apt/sources.list ]]; then
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list >"$apt_root/sources.list"
  else
    : >"$apt_root/sources.list"
  fi
  local file
  for file in /etc/apt/sources.list.d/*.sources; do
    [[ -e "$file" ]] && sed 's/^Types:.*/Types: deb-src/' "$file" >"$apt_root/sources.list.d/$(basename "$file")"
  done
  for file in /etc/apt/sources.list.d/*.list; do
    [[ -e "$file" ]] && sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$file" >"$apt_root/sources.list.d/$(basename "$file")"
  done
  local apt_options=(
    -o "Dir::Etc::SourceList=$apt_root/sources.list"
    -o "Dir::Etc::SourceParts=$apt_root/sources.list.d"
    -o "Dir::State::Lists=$apt_root/lists"
    -o "Dir::State::status=$apt_root/status"
    -o "Dir::Cache=$apt_root/cache"
    -o APT::Sandbox::User=root
    -o Debug::NoLocking=true
  )
  step "$log" "source package lists, in $apt_root" apt-get "${apt_options[@]}" update
  local wanted_file
  for package in "${wanted[@]}"; do
    wanted_file=${package#*=}
    [[ $wanted_file != "$package" ]] || wanted_file=
    package=${package%%=*}
    rm -rf "${root:?}/$package"
    mkdir -p "$root/$package"
    if [[ -n $wanted_file ]]; then
      step "$log" "downloading Debian's $package source, for its $wanted_file" \
        bash -c 'cd "$1" && shift && apt-get "$@"' _ "$root/$package" \
        "${apt_options[@]}" source --download-only "$package"
      local tarball
      tarball=$(ls "$root/$package"/*.orig.tar.*)
      step "$log" "taking $wanted_file from $(basename "$tarball")" \
        bash -c 'mkdir -p "$(dirname "$3")" && tar -xOf "$1" --wildcards "*/$2" >"$3"' _ \
        "$tarball" "$wanted_file" "$root/$package/$wanted_file"
      rm -f "$root/$package"/*.tar.* "$root/$package"/*.dsc
      basename "$tarball" >"$root/$package.complete"
    else
      step "$log" "downloading and unpacking Debian's $package source" \
        bash -c 'cd "$1" && shift && apt-get "$@"' _ "$root/$package" \
        "${apt_options[@]}" source "$package"
      basename "$(debian_source_dir "$package")" >"$root/$package.complete"
    fi
  done
}

# debian_source_dir PACKAGE: the unpacked tree of a fetched source package.
debian_source_dir() {
  local dir
  for dir in "$PWD/build/debian-src/$1"/*/; do
    echo "${dir%/}"
    return 0
  done
  return 1
}

# Jobs that run side by side, each with its output in build/logs/NAME.log,
# each in a process group of its own (set -m):
#   job NAME [--after "DEP..."] COMMAND...
#                        runs COMMAND in the background once every DEP has
#                        ended well (a DEP written NAME? once it has ended
#                        at all); when a DEP failed, it fails unstarted
#   watch_jobs           prints a line as each job starts and ends, and
#                        every 30 s of quiet which are running (a test
#                        suite's with how many of its tests have run); in
#                        the background, its pid in $watcher
#   job_failed NAME      whether it failed
#   job_seconds NAME     how long a job that ended took
#   job_times            how long each job took, one line each
declare -A job_pids=()
job_order=()
job() {
  local name=$1 after=""
  shift
  if [[ ${1:-} == --after ]]; then
    after=$2
    shift 2
  fi
  mkdir -p build/logs
  rm -rf "build/logs/$name".{started,ended,failed,reported}
  job_order+=("$name")
  echo "$name" >>build/logs/jobs
  (
    local dep
    for dep in $after; do
      until [[ -f build/logs/${dep%\?}.ended || -f build/logs/${dep%\?}.failed ]]; do
        sleep 0.2
      done
      if [[ $dep != *\? && -f build/logs/$dep.failed ]]; then
        echo "not started: $dep failed"
        date +%s | tee "build/logs/$name.started" >"build/logs/$name.failed"
        exit 1
      fi
    done
    date +%s >"build/logs/$name.started"
    if "$@"; then
      date +%s >"build/logs/$name.ended"
    else
      status=$?
      date +%s >"build/logs/$name.failed"
      exit "$status"
    fi
  ) >"build/logs/$name.log" 2>&1 &
  job_pids[$name]=$!
}
watch_jobs() {
  (
    declare -A said=()
    local quiet=0 name now line running
    while sleep 1; do
      now=$(date +%s)
      running=()
      while read -r name; do
        if [[ -z ${said[$name]:-} && -f build/logs/$name.started ]]; then
          echo "==> started: $name (log: build/logs/$name.log)"
          said[$name]=started quiet=0
        fi
        if [[ ${said[$name]:-} == started ]]; then
          if [[ -f build/logs/$name.ended ]]; then
            echo "==> done: $name ($(job_seconds "$name") s)"
            said[$name]=ended quiet=0
          elif [[ -f build/logs/$name.failed ]]; then
            echo "==> failed: $name after $(job_seconds "$name") s (log: build/logs/$name.log)"
            said[$name]=ended quiet=0
          else
            line=$(grep -oE '^ *[0-9]+/[0-9]+ Test' "build/logs/$name.log" 2>/dev/null | tail -n 1 || true)
            line=${line% Test}
            running+=("$name ($((now - $(cat "build/logs/$name.started"))) s${line:+, ${line// /} tests})")
          fi
        fi
      done <build/logs/jobs
      if ((++quiet >= 30 && ${#running[@]} > 0)); then
        line=$(printf ', %s' "${running[@]}")
        echo "    running: ${line#, }"
        quiet=0
      fi
    done
  ) &
  watcher=$!
  disown "$watcher"
}
job_failed() {
  [[ -f build/logs/$1.failed ]]
}
job_seconds() {
  local name=$1 ended
  for ended in "build/logs/$name.ended" "build/logs/$name.failed"; do
    if [[ -f $ended && -f build/logs/$name.started ]]; then
      echo $(($(cat "$ended") - $(cat "build/logs/$name.started")))
      return 0
    fi
  done
  echo "?"
}
job_times() {
  local name
  for name in "${job_order[@]}"; do
    printf '  %-28s %4s s\n' "$name" "$(job_seconds "$name")"
  done
}
