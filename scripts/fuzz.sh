#!/usr/bin/env bash
# Builds the libFuzzer targets of test/fuzz with clang, AddressSanitizer and UndefinedBehaviorSanitizer in
# their own build folder, then runs one target (or all) for the given seconds. Every run of a target first
# replays its regression inputs (test/fuzz/regressions/<target>/), except those listed in
# test/fuzz/regressions/known-failing.txt. New corpus inputs stay in the build folder; a finding is left in
# <build>/linux-x64-fuzz/findings/<target>/ and fails the run.
# Usage: fuzz.sh TARGET|all SECONDS
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_root=${ADDON_BUILD_ROOT:-$root/src/native/build}
config=$(realpath "${ADDON_CONFIG:-$root/config/development.json}")
corpus=${ADDON_ZIP_CORPUS:-$root/../shared/fixtures/zip-corpus}
dir="$build_root/linux-x64-fuzz"
[ $# -eq 2 ] || { echo "usage: fuzz.sh TARGET|all SECONDS" >&2; exit 2; }
target=$1 seconds=$2

CC=clang CXX=clang++ cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DADDON_CONFIG="$config" \
  -DADDON_FUZZ=ON -DADDON_UNIT_TESTS=OFF >/dev/null
cmake --build "$dir" --target fuzzers -j "$(nproc)" >/dev/null

node "$root/test/fuzz/make-seeds.js" "$dir/seeds"
fixtures=${ADDON_FIXTURES:-$build_root/fixtures}
[ -f "$fixtures/archive/archives.json" ] || node "$root/test/fixtures/make-fixtures.js" "$fixtures"
mkdir -p "$dir/seeds/extractor"
cp "$fixtures"/archive/*.zip "$dir/seeds/extractor/"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1

known_failing() { grep -v '^#' "$root/test/fuzz/regressions/known-failing.txt" 2>/dev/null | awk 'NF { print $1 }'; }

replay() { # target
  local inputs=() file
  for file in "$root/test/fuzz/regressions/$1"/*; do
    [ -f "$file" ] || continue
    if known_failing | grep -qxF "$1/$(basename "$file")"; then
      echo "fuzz.sh: $1/$(basename "$file") left out: known failing"
      continue
    fi
    inputs+=("$file")
  done
  [ ${#inputs[@]} -gt 0 ] || return 0
  "$dir/fuzz/fuzz_$1" "${inputs[@]}" 2>"$dir/replay-$1.log" ||
    { cat "$dir/replay-$1.log" >&2; echo "fuzz.sh: $1: a regression input fails again" >&2; return 1; }
  echo "fuzz.sh: $1: ${#inputs[@]} regression inputs pass"
}

run() { # target
  local work="$dir/corpus/$1" findings="$dir/findings/$1" scratch="$dir/tmp/$1" seeds=("$dir/seeds/$1") options=()
  case "$1" in
    # Archives keep their central directory at the end, so they must not be cut to libFuzzer's default length.
    # The archive targets start from the fixtures, the small ZipCrypto archives and the zip corpus.
    extractor|extraction_ways|list_read)
      options+=(-max_len=65536)
      seeds=("$dir/seeds/extractor" "$dir/seeds/extraction_ways")
      [ ! -d "$corpus" ] || seeds+=("$corpus") ;;
  esac
  mkdir -p "$work" "$findings" "$scratch"
  replay "$1" || return 1
  # The first folder gathers what the run finds new; the seed folders are only read.
  if ! TMPDIR="$scratch" "$dir/fuzz/fuzz_$1" -max_total_time="$seconds" "${options[@]}" -timeout=60 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/" "$work" "${seeds[@]}" \
      >"$dir/fuzz-$1.log" 2>&1; then
    tail -n 60 "$dir/fuzz-$1.log" >&2
    echo "fuzz.sh: $1: finding in $findings (add it under test/fuzz/regressions/$1/)" >&2
    return 1
  fi
  local executions
  executions=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$dir/fuzz-$1.log" | grep -o '[0-9]*$')
  echo "fuzz.sh: $1: $executions executions in ${seconds}s"
}

if [ "$target" = all ]; then
  targets=()
  for source in "$root"/test/fuzz/*.cpp; do targets+=("$(basename "$source" .cpp)"); done
else
  [ -f "$root/test/fuzz/$target.cpp" ] || { echo "fuzz.sh: unknown target '$target'" >&2; exit 2; }
  targets=("$target")
fi
failed=()
for name in "${targets[@]}"; do run "$name" || failed+=("$name"); done
[ ${#failed[@]} -eq 0 ] || { echo "fuzz.sh: FAILED: ${failed[*]}" >&2; exit 1; }
