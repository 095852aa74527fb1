#!/usr/bin/env bash
# The build takes SDL3 from the prefix that scripts/setup builds it into, TARVEX_DEPS as setup
# reads it: configured with the variable naming a prefix that holds SDL3, the build finds it
# there; naming an empty one, configuring stops and names where it looked.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
installed=${TARVEX_DEPS:-/opt/tarvex-deps}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/deps" "$work/empty"
ln -s "$(readlink -f "$installed/sdl3")" "$work/deps/sdl3"

TARVEX_DEPS=$work/deps cmake -S "$root" -B "$work/found" -G Ninja -DTARVEX_TESTS=OFF > "$work/found.txt" 2>&1 || {
    echo "configuring with TARVEX_DEPS=$work/deps failed:"; cat "$work/found.txt"; exit 1; }
grep -q "^SDL3_DIR:PATH=$work/deps/sdl3/" "$work/found/CMakeCache.txt" || {
    echo "SDL3 was not taken from TARVEX_DEPS:"; grep "^SDL3_DIR" "$work/found/CMakeCache.txt"; exit 1; }

if TARVEX_DEPS=$work/empty cmake -S "$root" -B "$work/missing" -G Ninja -DTARVEX_TESTS=OFF > "$work/missing.txt" 2>&1; then
    echo "configuring with an empty TARVEX_DEPS succeeded: SDL3 came from elsewhere"; grep "^SDL3_DIR" "$work/missing/CMakeCache.txt"; exit 1
fi
grep -q "SDL3 not found in $work/empty/sdl3" "$work/missing.txt" || {
    echo "the failure does not name the prefix:"; cat "$work/missing.txt"; exit 1; }
echo "the build takes SDL3 from TARVEX_DEPS"
