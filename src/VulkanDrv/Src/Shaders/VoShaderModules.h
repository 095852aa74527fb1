// The SPIR-V modules built into the program: compiled from the GLSL sources beside this header
// at build time and checked by spirv-val before they are compiled in.
#pragma once

#include <cstddef>
#include <cstdint>

struct FSpirvModule
{
    const uint32_t* Words;
    size_t Bytes;
};

extern const FSpirvModule GMainVertexSpirv;
extern const FSpirvModule GMainFragmentSpirv;
extern const FSpirvModule GPresentVertexSpirv;
extern const FSpirvModule GPresentFragmentSpirv;
extern const FSpirvModule GTracedFragmentSpirv;
extern const FSpirvModule GBvhFragmentSpirv;
