#!/usr/bin/env bash
# Sets up the machine, builds the three targets and runs examples/demo.js in their hosts: the system's
# Node.js with the Linux module, and the 32-bit and 64-bit Windows Node.js under wine with the Windows modules.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export ADDON_BUILD_ROOT=${ADDON_BUILD_ROOT:-$root/src/native/build}
export ADDON_CONFIG=$(realpath "${ADDON_CONFIG:-$root/config/development.json}")
cd "$root"
bash scripts/setup.sh
bash scripts/build.sh linux win32 win64

# Two encrypted archives for the extraction functions, made with Info-ZIP.
archives="$ADDON_BUILD_ROOT/demo"
rm -rf "$archives" && mkdir -p "$archives/content/docs"
printf 'Hello from an encrypted archive.\n' >"$archives/content/readme.txt"
head -c 20000 /dev/urandom | base64 >"$archives/content/docs/data.txt"
builtin=$(node -e 'const c = require(process.argv[1]); process.stdout.write(c.builtin_password_prefix + c.builtin_password_core)' "$ADDON_CONFIG")
(cd "$archives/content" && zip -q -r -P 'demo pässword' ../demo-u.zip . && zip -q -r -P "${builtin}demo-answer" ../demo-e.zip .)
export ADDON_DEMO_ARCHIVES="$archives"

echo "== Linux module, system Node.js"
node examples/demo.js "$ADDON_BUILD_ROOT/linux-x64/addon.node"
echo
echo "== Windows module, 32-bit Windows Node.js under wine"
bash scripts/wine-node.sh examples/demo.js "$ADDON_BUILD_ROOT/win32-ia32/addon.node"
echo
echo "== 64-bit Windows module, 64-bit Windows Node.js under wine"
ADDON_WINE_ARCH=x64 bash scripts/wine-node.sh examples/demo.js "$ADDON_BUILD_ROOT/win32-x64/addon.node"
