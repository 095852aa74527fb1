// The server commandlet: a dedicated server without a window. Its Main creates the engine
// named by "ini:Engine.Engine.GameEngine", starts it and ticks it until exit is requested,
// sleeping only to hold the engine's own maximum tick rate (it has no upper bound of its own).
#pragma once

#include "VoClassSchema.h"
#include "VoCommandlet.h"
#include "VoEngineClasses.h"

class UServerCommandlet : public UCommandlet
{
    DECLARE_CLASS(UServerCommandlet, UCommandlet)

public:
    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)

    // The commandlet switches of the class's defaults: 0x01, 0x02 and 0x10 on, 0x04 and 0x08 off.
    static void StaticConstructor(UObject* DefaultObject);

    // Runs the server loop; 0 once exit was requested.
    int32_t Main(const char* Parms) override;
};
VO_CLASS_SCHEMA_OF(UServerCommandlet, VO_NO_PROPERTIES)
