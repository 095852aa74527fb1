/*
 * Pairs each built-in SPIR-V array with its size in bytes, measured here while the array type is
 * still known, since the pointer in FSpirvModule no longer carries it; the words are pointed at,
 * not copied.
 */
#include "VoShaderModules.h"

// The compiler's headers, one array of words each.
#include "BvhFragmentSpirv.h"
#include "MainFragmentSpirv.h"
#include "MainVertexSpirv.h"
#include "PresentFragmentSpirv.h"
#include "PresentVertexSpirv.h"
#include "TracedFragmentSpirv.h"

const FSpirvModule GMainVertexSpirv{MainVertexSpirv, sizeof(MainVertexSpirv)};
const FSpirvModule GMainFragmentSpirv{MainFragmentSpirv, sizeof(MainFragmentSpirv)};
const FSpirvModule GPresentVertexSpirv{PresentVertexSpirv, sizeof(PresentVertexSpirv)};
const FSpirvModule GPresentFragmentSpirv{PresentFragmentSpirv, sizeof(PresentFragmentSpirv)};
const FSpirvModule GTracedFragmentSpirv{TracedFragmentSpirv, sizeof(TracedFragmentSpirv)};
const FSpirvModule GBvhFragmentSpirv{BvhFragmentSpirv, sizeof(BvhFragmentSpirv)};
