// The engine classes that no package declares. A package lays a run of bools out in one word,
// so a class whose static constructor puts bools side by side in words of their own (the
// client's and the render device's switches) cannot come from one: it keeps the settings and
// the defaults its static constructor declares, and the fixture tool and the layout checks
// leave it out.
#pragma once

#include "VoClientClasses.h"
#include "VoRenderDevice.h"

inline bool IsCompiledInOnly(const UClass* Class)
{
    return Class == UClient::StaticClass() || Class == URenderDevice::StaticClass();
}
