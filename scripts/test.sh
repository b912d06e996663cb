#!/usr/bin/env bash
# Runs every test: the C++ unit tests (CTest), then the script tests against the Linux module in the system's
# Node.js, against the 32-bit Windows module in 32-bit Windows Node.js under wine (part "wine") and against the
# 64-bit Windows module in 64-bit Windows Node.js (part "wine64"). Each part builds only what it uses (see
# needs below): "unit" the Linux build, "wine" the 32-bit Windows build, "package" all three.
# The part "sanitize" runs the unit tests and the Linux script tests once more against a build with
# AddressSanitizer and UndefinedBehaviorSanitizer. The part "fuzz" replays the fuzz regression inputs and runs
# each libFuzzer target for ADDON_FUZZ_SECONDS (default 15) on its corpus (scripts/fuzz.sh). The part
# "valgrind" runs the lifecycle children of the Linux module under valgrind. The part "wine932" runs the tests of
# names in a double-byte code page (test/js/codepage.test.js) in both Windows hosts under the Japanese locale,
# whose ANSI code page is 932, and replays the 32-bit Windows build of the entry_name_decoding fuzz target there.
# The part "package" packs the package, installs it into a scratch application and uses it from there.
# Usage: test.sh [unit|linux|wine|wine64|wine932|sanitize|fuzz|valgrind|package]... (default: all).
# Fails if any part fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export ADDON_BUILD_ROOT=${ADDON_BUILD_ROOT:-$root/src/native/build}
export ADDON_CONFIG=$(realpath "${ADDON_CONFIG:-$root/config/development.json}")
parts=("$@")
default_parts=(unit linux wine wine64 wine932 sanitize fuzz valgrind package)
known_parts=("${default_parts[@]}")
[ ${#parts[@]} -gt 0 ] || parts=("${default_parts[@]}")
for part in "${parts[@]}"; do
  [[ " ${known_parts[*]} " == *" $part "* ]] ||
    { echo "test.sh: unknown part '$part' (${known_parts[*]})" >&2; exit 2; }
done
cd "$root"

# What a part needs before it runs: builds (build.sh targets) and the archive fixtures. The sanitizer and fuzz
# builds are made by the parts themselves.
needs() { # part
  case "$1" in
    unit) echo linux ;;
    linux|valgrind) echo linux fixtures ;;
    wine) echo win32 fixtures ;;
    wine64) echo win64 fixtures ;;
    wine932) echo win32 win64 fixtures ;;
    sanitize|fuzz) echo fixtures ;;
    package) echo linux win32 win64 ;;
  esac
}
wanted=" $(for part in "${parts[@]}"; do needs "$part"; done | tr '\n' ' ') "
builds=()
for target in linux win32 win64; do [[ "$wanted" != *" $target "* ]] || builds+=("$target"); done

bash scripts/setup.sh
[ ${#builds[@]} -eq 0 ] || bash scripts/build.sh "${builds[@]}"
export ADDON_FIXTURES="$ADDON_BUILD_ROOT/fixtures"
if [[ "$wanted" == *" fixtures "* ]]; then
  # Made with the Linux tools (zip, 7z, python3), which the Windows host cannot start.
  node test/fixtures/make-fixtures.js "$ADDON_FIXTURES"
fi
script_tests=(test/js/*.test.js)

sanitized() {
  local dir="$ADDON_BUILD_ROOT/linux-x64-sanitize"
  cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DADDON_CONFIG="$ADDON_CONFIG" \
    -DADDON_SANITIZE=address,undefined >/dev/null
  cmake --build "$dir" -j "$(nproc)" >/dev/null
  export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
  ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" || return 1
  # Node.js itself is not instrumented: the runtimes are preloaded, and its own allocations at exit are
  # not the module's leaks. The build checks look at the release modules, so they are left out here.
  local module_tests=()
  for file in "${script_tests[@]}"; do [ "$file" = test/js/build.test.js ] || module_tests+=("$file"); done
  # The runtimes of the compiler that built the module, whichever CMake chose.
  local compiler
  compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$dir/CMakeCache.txt")
  LD_PRELOAD="$("$compiler" -print-file-name=libasan.so):$("$compiler" -print-file-name=libubsan.so)" ASAN_OPTIONS=detect_leaks=0 \
    ADDON_MODULE="$dir/addon.node" node --test "${module_tests[@]}"
}

# libFuzzer has no Windows build, so the name decoding target is replayed under code page 932 over its seeds
# and a fixed set of their mutations (test/fuzz/name-decoding-inputs.js): the system's own decoding of
# Shift-JIS is what it is to reach there. The standard error of the replay names each input before it runs.
replayed_name_decoding() {
  local dir="$ADDON_BUILD_ROOT/win32-ia32"
  local inputs="$dir/name-decoding-inputs" log="$dir/name-decoding-replay.log"
  cmake --build "$dir" --target fuzz_replay_entry_name_decoding -j "$(nproc)" >/dev/null || return 1
  node test/fuzz/name-decoding-inputs.js "$inputs" 4000
  if ! ADDON_WINE_ARCH=ia32 ADDON_WINE_CODEPAGE=932 ADDON_EXPECTED_CODEPAGE=932 \
      ADDON_WINE_PROGRAM="$dir/fuzz/fuzz_replay_entry_name_decoding.exe" \
      bash scripts/wine-node.sh "Z:$inputs" >"$log"; then
    tail -n 3 "$log" >&2
    echo "test.sh: the replay of entry_name_decoding failed on the input named last above (all in $log)" >&2
    return 1
  fi
  grep '^replay:' "$log"
}

failed=()
for part in "${parts[@]}"; do
  echo "== $part"
  case "$part" in
    unit) ctest --test-dir "$ADDON_BUILD_ROOT/linux-x64" --output-on-failure -j "$(nproc)" || failed+=("$part") ;;
    linux) ADDON_MODULE="$ADDON_BUILD_ROOT/linux-x64/addon.node" node --test "${script_tests[@]}" || failed+=("$part") ;;
    wine) ADDON_MODULE="$ADDON_BUILD_ROOT/win32-ia32/addon.node" bash scripts/wine-node.sh --test "${script_tests[@]}" ||
      failed+=("$part") ;;
    wine64) ADDON_MODULE="$ADDON_BUILD_ROOT/win32-x64/addon.node" ADDON_WINE_ARCH=x64 bash scripts/wine-node.sh --test \
      "${script_tests[@]}" || failed+=("$part") ;;
    wine932)
      passed=1
      for arch in ia32 x64; do
        ADDON_MODULE="$ADDON_BUILD_ROOT/win32-$arch/addon.node" ADDON_WINE_ARCH=$arch ADDON_WINE_CODEPAGE=932 \
          ADDON_EXPECTED_CODEPAGE=932 bash scripts/wine-node.sh --test test/js/codepage.test.js || passed=
      done
      replayed_name_decoding || passed=
      [ -n "$passed" ] || failed+=("$part") ;;
    sanitize) sanitized || failed+=("$part") ;;
    fuzz) bash scripts/fuzz.sh all "${ADDON_FUZZ_SECONDS:-15}" || failed+=("$part") ;;
    valgrind) ADDON_MODULE="$ADDON_BUILD_ROOT/linux-x64/addon.node" node --test test/valgrind/ || failed+=("$part") ;;
    package) node --test test/package/*.test.js || failed+=("$part") ;;
  esac
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED: ${failed[*]}" >&2
  exit 1
fi
echo "all passed: ${parts[*]}"
