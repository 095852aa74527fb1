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

# Lets builds in other folders of this repository (the stress leg's build/gcstress beside
# build/test) take each other's objects from the compiler cache: paths are hashed relative to
# the repository and the build folder is left out of the hash.
share_compiler_cache() {
    export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
}

# SDL and Mesa want a private runtime folder; without one they say so on every start. Keeps the
# caller's when it is one, else makes and exports the given folder.
#   use_private_runtime_folder FOLDER
use_private_runtime_folder() {
    if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -d "$XDG_RUNTIME_DIR" ] || [ ! -O "$XDG_RUNTIME_DIR" ]; then
        XDG_RUNTIME_DIR=$1
        mkdir -p "$XDG_RUNTIME_DIR"
        chmod 700 "$XDG_RUNTIME_DIR"
        export XDG_RUNTIME_DIR
    fi
}
