#!/usr/bin/env bash
# scripts/setup on a machine where everything is installed must leave apt and the network alone
# and change nothing: apt-get, apt-cache and the source download are replaced by recorders that
# fail, and setup runs twice.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
fakes=$(mktemp -d)
trap 'rm -rf "$fakes"' EXIT
for tool in apt-get apt-cache apt curl wget; do
    printf '#!/bin/sh\necho "%s $*" >> "%s/calls"\nexit 1\n' "$tool" "$fakes" > "$fakes/$tool"
    chmod +x "$fakes/$tool"
done
before=$(ls -l --time-style=+%s /opt/tarvex-deps 2>/dev/null || true)
for run in 1 2; do
    PATH="$fakes:$PATH" bash "$root/scripts/setup" > "$fakes/out" 2>&1 || {
        echo "setup run $run failed:"; cat "$fakes/out"; exit 1; }
done
if [ -s "$fakes/calls" ]; then
    echo "setup called what it must not on an installed machine:"
    cat "$fakes/calls"
    exit 1
fi
if [ -s "$fakes/out" ]; then
    echo "setup printed on an installed machine:"
    cat "$fakes/out"
    exit 1
fi
[ "$before" = "$(ls -l --time-style=+%s /opt/tarvex-deps 2>/dev/null || true)" ] || {
    echo "setup changed the dependencies folder"; exit 1; }
echo "setup left apt, the network and the installed libraries alone"
