#!/usr/bin/env bash
# Builds the module for its targets: the 32-bit Windows product, the 64-bit Windows build and the Linux
# development build, each with
# its build-info.json beside it. ADDON_CONFIG names the configuration file (default config/development.json);
# ADDON_BUILD_ROOT the output folder (default src/native/build). `npm run build` then copies the modules to
# prebuilds/ (scripts/prebuilds.js). Usage: build.sh [linux|win32|win64]...
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_root=${ADDON_BUILD_ROOT:-$root/src/native/build}
config=$(realpath "${ADDON_CONFIG:-$root/config/development.json}")
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(linux win32 win64)
jobs=$(nproc)

for target in "${targets[@]}"; do
  case "$target" in
    linux) dir="$build_root/linux-x64"; toolchain=() ;;
    win32) dir="$build_root/win32-ia32"; toolchain=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-i686.cmake") ;;
    win64) dir="$build_root/win32-x64"; toolchain=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake") ;;
    *) echo "build.sh: unknown target '$target' (linux, win32 or win64)" >&2; exit 2 ;;
  esac
  cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DADDON_CONFIG="$config" "${toolchain[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs"
  node "$root/scripts/build-info.js" "$config" "$(basename "$dir")" "$dir/build-info.json"
done
