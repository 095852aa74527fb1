// The subsystems that the engine objects (VoEngine.h) drive: the client with its viewports,
// canvas, console and input, the audio and render subsystems. Their owners give them their
// property lists and behaviour.
#pragma once

#include "VoClassSchema.h"
#include "VoEngine.h"
#include "VoEngineClasses.h"
#include "VoRenderDevice.h"
#include "VoSystemClass.h"

// A subsystem that understands no console command until its owner gives it some.
#define VO_DECLARE_PLAIN_SUBSYSTEM(TClass, TSuper)                                                             \
    class TClass : public TSuper                                                                               \
    {                                                                                                          \
        DECLARE_CLASS(TClass, TSuper)                                                                          \
                                                                                                               \
    public:                                                                                                    \
        VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)                                                                \
        UBOOL Exec(const char*, FOutputDevice&) override { return 0; }                                         \
    };                                                                                                         \
    VO_CLASS_SCHEMA_OF(TClass, VO_NO_PROPERTIES)

VO_DECLARE_PLAIN_SUBSYSTEM(UAudioSubsystem, USubsystem)
VO_DECLARE_PLAIN_SUBSYSTEM(UInput, USubsystem)
VO_DECLARE_PLAIN_SUBSYSTEM(URenderBase, USubsystem)
VO_DECLARE_PLAIN_CLASS(UClient, UObject)
VO_DECLARE_PLAIN_CLASS(UPlayer, UObject)
VO_DECLARE_PLAIN_CLASS(UViewport, UPlayer)
VO_DECLARE_PLAIN_CLASS(UCanvas, UObject)
VO_DECLARE_PLAIN_CLASS(UConsole, UObject)
