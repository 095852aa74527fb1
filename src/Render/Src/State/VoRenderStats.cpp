// The renderer's statistics block.
#include "VoRenderStats.h"

FRenderStats GRenderStats = {};

void ResetRenderStats()
{
    GRenderStats = {};
}
