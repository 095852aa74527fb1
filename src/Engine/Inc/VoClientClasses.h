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

// The audio interface; the class that "ini:Engine.Engine.AudioDevice" names implements it.
class UAudioSubsystem : public USubsystem
{
    DECLARE_CLASS(UAudioSubsystem, USubsystem)

public:
    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)
    UBOOL Exec(const char*, FOutputDevice&) override { return 0; }

    // Starts the audio device; false when it cannot, and the game runs without sound.
    virtual UBOOL Init() = 0;
};
VO_CLASS_SCHEMA_OF(UAudioSubsystem, VO_NO_PROPERTIES)
VO_DECLARE_PLAIN_SUBSYSTEM(UInput, USubsystem)
VO_DECLARE_PLAIN_SUBSYSTEM(URenderBase, USubsystem)
VO_DECLARE_PLAIN_CLASS(UClient, UObject)
// Whatever owns a player pawn: a local viewport or a network connection.
class UPlayer : public UObject
{
    DECLARE_CLASS(UPlayer, UObject)

public:
    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)

    // The UObject part, then the pawn, so that the collector sees it.
    void Serialize(FArchive& Ar) override;

    APlayerPawn* Actor = nullptr; // the pawn this player controls, set by APlayerPawn::AttachPlayer
};
VO_CLASS_SCHEMA_OF(UPlayer, VO_NO_PROPERTIES)
VO_DECLARE_PLAIN_CLASS(UViewport, UPlayer)
VO_DECLARE_PLAIN_CLASS(UCanvas, UObject)
VO_DECLARE_PLAIN_CLASS(UConsole, UObject)
