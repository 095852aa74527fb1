# Steps the user-facing scripts share; sourced, never run.

# Configures a build folder quietly: cmake's own output only when it fails.
#   configure SOURCE BUILD CMAKE-ARGS...
configure() {
    local source=$1 build=$2
    shift 2
    local output
    if ! output=$(cmake -S "$source" -B "$build" -G Ninja "$@" 2>&1); then
        printf '%s\n' "$output" >&2
        echo "configuring $build failed" >&2
        return 1
    fi
}

# Builds targets with ninja's progress on the terminal (one status line there, a line a step
# elsewhere) and the compiler's errors when a step fails.
#   build BUILD TARGET...
build() {
    local build=$1
    shift
    cmake --build "$build" -j "$(nproc)" --target "$@"
}
