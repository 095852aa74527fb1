#!/usr/bin/env bash
# The fuzz scripts need clang, libFuzzer and GNU time, which only set-up's fuzz mode installs:
# on a machine where every other package is installed, `scripts/setup fuzz` asks apt for
# exactly those (dpkg-query and apt-get are recorders that report them missing), plain set-up
# asks for nothing, and both fuzz scripts run set-up's fuzz mode before they build.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fuzz_packages="clang-14 libclang-rt-14-dev time"
mkdir -p "$work/bin" "$work/deps/sdl3"
touch "$work/deps/sdl3/.complete"
cat > "$work/bin/dpkg-query" <<FAKE
#!/usr/bin/env bash
for package in "\$@"; do
    case "\$package" in -*) continue ;; esac
    case " $fuzz_packages " in *" \$package "*) ;; *) echo "\$package ii " ;; esac
done
FAKE
printf '#!/bin/sh\necho "apt-get $*" >> "%s/calls"\n' "$work" > "$work/bin/apt-get"
chmod +x "$work/bin/dpkg-query" "$work/bin/apt-get"
for tool in apt-cache apt curl wget sudo; do
    printf '#!/bin/sh\necho "%s $*" >> "%s/calls"\nexit 1\n' "$tool" "$work" > "$work/bin/$tool"
    chmod +x "$work/bin/$tool"
done
# Set-up writes its sources list and pin only where they are missing: give it the machine's.
[ -f /etc/apt/sources.list.d/tarvex-newer.sources ] && [ -f /etc/apt/preferences.d/tarvex-newer ] || {
    echo "this machine has no set-up sources list (run scripts/setup)"; exit 1; }

run_setup() {
    : > "$work/calls"
    PATH="$work/bin:$PATH" TARVEX_DEPS="$work/deps" bash "$root/scripts/setup" "$@" > "$work/out" 2>&1 || {
        echo "scripts/setup $* failed:"; cat "$work/out"; exit 1; }
}

run_setup
[ ! -s "$work/calls" ] || { echo "plain set-up asked for the fuzz packages:"; cat "$work/calls"; exit 1; }
run_setup fuzz
grep -qx "apt-get install -y -qq --no-install-recommends $fuzz_packages" "$work/calls" || {
    echo "set-up's fuzz mode did not install $fuzz_packages:"; cat "$work/calls"; exit 1; }

# Each fuzz script in a copy of the tree whose set-up records how it was called and stops there.
mkdir -p "$work/tree/scripts" "$work/tree/fuzz"
cp "$root/scripts/fuzz" "$root/scripts/fuzz-session" "$root/scripts/common.sh" "$work/tree/scripts/"
printf 'echo "setup $*" >> "%s/setup-calls"\nexit 1\n' "$work" > "$work/tree/scripts/setup"
touch "$work/tree/fuzz/Package.cpp"
for script in "fuzz Package 1" "fuzz-session Package"; do
    : > "$work/setup-calls"
    # shellcheck disable=SC2086
    (cd "$work/tree" && bash scripts/$script > /dev/null 2>&1) && { echo "scripts/$script went on past set-up"; exit 1; }
    grep -qx "setup fuzz" "$work/setup-calls" || { echo "scripts/$script did not run set-up's fuzz mode"; exit 1; }
done
echo "set-up's fuzz mode installs $fuzz_packages, and the fuzz scripts run it"
