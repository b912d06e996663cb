#!/usr/bin/env bash
# Runs the benchmark (bench/run.js) in one host: "linux" (default), the system's Node.js with the Linux
# module, or "win32", 32-bit Windows Node.js under wine with the Windows module; or "micro", the
# micro-benchmarks of the kernels (Linux). Builds that target first. Further arguments go to bench/run.js
# (or to the micro-benchmarks). Usage: bench.sh [linux|win32|micro] [--only ROW_NAME_PART[|...]] ...
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export ADDON_BUILD_ROOT=${ADDON_BUILD_ROOT:-$root/src/native/build}
export ADDON_CONFIG=$(realpath "${ADDON_CONFIG:-$root/config/development.json}")
target=linux
case "${1:-}" in linux|win32|micro) target=$1; shift ;; esac
cd "$root"
bash scripts/setup.sh >/dev/null
if [ "$target" = micro ]; then
  bash scripts/build.sh linux >/dev/null
  exec "$ADDON_BUILD_ROOT/linux-x64/micro_benchmarks" "$@"
fi
bash scripts/build.sh "$target" >/dev/null
# The archives of the u rows, made with the Linux tools, which the Windows host cannot start.
export ADDON_BENCH_ARCHIVES=${ADDON_BENCH_ARCHIVES:-$ADDON_BUILD_ROOT/bench-archives}
node bench/make-archives.js "$ADDON_BENCH_ARCHIVES"
case "$target" in
  linux) node bench/run.js --module "$ADDON_BUILD_ROOT/linux-x64/addon.node" "$@" ;;
  win32) bash scripts/wine-node.sh bench/run.js --module "$ADDON_BUILD_ROOT/win32-ia32/addon.node" "$@" ;;
esac
