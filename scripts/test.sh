#!/usr/bin/env bash
# Builds both targets and runs every test: the C++ unit tests (CTest), then the script tests against the
# Linux module in the system's Node.js and against the Windows module in 32-bit Windows Node.js under wine.
# Usage: test.sh [unit|linux|wine]... (default: all three). Fails if any part fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export ADDON_BUILD_ROOT=${ADDON_BUILD_ROOT:-$root/src/native/build}
export ADDON_CONFIG=$(realpath "${ADDON_CONFIG:-$root/config/development.json}")
parts=("$@")
[ ${#parts[@]} -gt 0 ] || parts=(unit linux wine)
cd "$root"

bash scripts/setup.sh
bash scripts/build.sh linux win32

fixtures="$ADDON_BUILD_ROOT/fixtures"
if [ -f test/fixtures/make-fixtures.js ]; then
  # Made with the Linux tools (zip, 7z, python3), which the Windows host cannot start.
  node test/fixtures/make-fixtures.js "$fixtures"
fi
export ADDON_FIXTURES="$fixtures"
script_tests=(test/js/*.test.js)

failed=()
for part in "${parts[@]}"; do
  echo "== $part"
  case "$part" in
    unit) ctest --test-dir "$ADDON_BUILD_ROOT/linux-x64" --output-on-failure -j "$(nproc)" || failed+=("$part") ;;
    linux) ADDON_MODULE="$ADDON_BUILD_ROOT/linux-x64/addon.node" node --test "${script_tests[@]}" || failed+=("$part") ;;
    wine) ADDON_MODULE="$ADDON_BUILD_ROOT/win32-ia32/addon.node" bash scripts/wine-node.sh --test "${script_tests[@]}" ||
      failed+=("$part") ;;
    *) echo "test.sh: unknown part '$part' (unit, linux or wine)" >&2; exit 2 ;;
  esac
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED: ${failed[*]}" >&2
  exit 1
fi
echo "all passed: ${parts[*]}"
