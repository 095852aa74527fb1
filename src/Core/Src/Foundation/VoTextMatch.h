// Comparing texts whose lengths are known, as the lookups of the string-keyed tables do.
#pragma once

#include "CoreTypes.h"

// Whether the first Length bytes of A and B match without ASCII case, as appStricmp would find
// of two texts of that length; eight bytes a step, none read past Length.
bool appTextsMatchWithin(const char* A, const char* B, int32_t Length);
