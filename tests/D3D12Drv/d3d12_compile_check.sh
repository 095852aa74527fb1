#!/usr/bin/env bash
# Checks what of the Direct3D 12 device cannot run here: every translation unit of its Direct3D
# half (and the plain decisions it uses) compiles for 64-bit Windows against mingw-w64's
# Direct3D 12 and DXGI headers, and its four HLSL programs pass glslang's HLSL front end and
# spirv-val, stage by stage. A missing tool fails the check, named by its Debian package.
#   d3d12_compile_check.sh SOURCE-ROOT
set -uo pipefail
root=$1
missing() {
    echo "FAILED: $1 is missing: install Debian's $2 (scripts/setup does)"
    exit 1
}
compiler=x86_64-w64-mingw32-g++
command -v "$compiler" >/dev/null || missing "$compiler" g++-mingw-w64-x86-64
command -v glslangValidator >/dev/null || missing glslangValidator glslang-tools
command -v spirv-val >/dev/null || missing spirv-val spirv-tools
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# fxc makes the bytecode headers in Windows builds; here each is a one-byte stand-in, enough to
# check the code that compiles them in.
for name in MainVertexBytecode MainPixelBytecode PresentVertexBytecode PresentPixelBytecode; do
    echo "const BYTE $name[] = {0};" >"$work/$name.h"
done
for source in "$root"/src/D3D12Drv/Src/Direct3D/*.cpp "$root"/src/D3D12Drv/Src/Choices/*.cpp; do
    if "$compiler" -std=c++20 -fsyntax-only -Wall -Wextra -Werror -I"$root/src/D3D12Drv/Src" \
        -I"$root/src/HardwareDrv/Inc" -I"$work" "$source"; then
        echo "compiles for Windows: ${source#"$root"/}"
    else
        echo "FAILED: ${source#"$root"/} does not compile for Windows"
        failed=1
    fi
done

shaders=$root/src/D3D12Drv/Src/Shaders
for program in VoMainVertex:vert VoMainPixel:frag VoPresentVertex:vert VoPresentPixel:frag; do
    name=${program%%:*}
    stage=${program##*:}
    if glslangValidator -D -V -e main -S "$stage" -o "$work/$name.spv" "$shaders/$name.hlsl" >"$work/$name.log" 2>&1 &&
        spirv-val "$work/$name.spv"; then
        echo "HLSL checks: $name.hlsl ($stage)"
    else
        cat "$work/$name.log"
        echo "FAILED: $name.hlsl does not pass the HLSL check"
        failed=1
    fi
done
exit $failed
