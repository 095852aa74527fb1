// The actor natives that reach the engine that runs the level: the renderer's settings as
// flags, the level's title, and the engine's fast-forward mode.
#include "VoEngineNatives.h"
#include "Actor/Natives/VoNativeTrace.h"

#include "VoActor.h"
#include "VoClientClasses.h"
#include "VoEngine.h"
#include "VoLevel.h"
#include "VoRenderDevice.h"
#include "VoZoneClasses.h"

namespace
{
enum ERendererFlags : int32_t
{
    RENDERER_NoCapabilities = 1, // the device's first capability word is 0
    RENDERER_ProjectedShadows = 2,
    RENDERER_Decals = 4,
};

UEngine* EngineOfLevel(const AActor* Actor)
{
    return Actor->XLevel ? Actor->XLevel->Engine : nullptr;
}
}

// Without a client, a viewport or its device there is nothing to tell: 0.
VO_ENGINE_NATIVE(AActor, GetRendererFlags)
{
    auto* Actor = static_cast<AActor*>(Context);
    P_FINISH;
    const UEngine* Engine = EngineOfLevel(Actor);
    const UClient* Client = Engine ? Engine->Client : nullptr;
    const UViewport* Viewport = Client && Client->Viewports.Num() > 0 ? Client->Viewports(0) : nullptr;
    const URenderDevice* Device = Viewport ? Viewport->RenDev : nullptr;
    int32_t Flags = 0;
    if (Device)
    {
        Flags |= Device->CapabilityWords[0] == 0 ? RENDERER_NoCapabilities : 0;
        Flags |= Client->ProjectedShadows != 0 ? RENDERER_ProjectedShadows : 0;
        Flags |= Client->Decals != 0 ? RENDERER_Decals : 0;
    }
    *static_cast<int32_t*>(Result) = Flags;
}

VO_ENGINE_NATIVE(AActor, GetMapTitle)
{
    auto* Actor = static_cast<AActor*>(Context);
    const FNativeTrace Trace(Actor);
    P_FINISH;
    FString Title = Actor->Level ? Actor->Level->LevelName : FString();
    Trace.Finish("execGetMapTitle", *Title);
    *static_cast<FString*>(Result) = Title;
}

// Switching fast-forward on gives the audio its own viewport again, which silences every voice
// and stream: sounds started before the jump would play out of step after it.
VO_ENGINE_NATIVE(AActor, FastForward)
{
    auto* Actor = static_cast<AActor*>(Context);
    const FNativeTrace Trace(Actor);
    P_GET_UBOOL(bFastForward);
    P_FINISH;
    UEngine* Engine = EngineOfLevel(Actor);
    const UBOOL bWas = Engine && Engine->FastForward;
    if (Engine)
    {
        Engine->FastForward = bFastForward ? 1 : 0;
        if (bFastForward && Engine->Audio)
            Engine->Audio->SetViewport(Engine->Audio->GetViewport());
    }
    *static_cast<UBOOL*>(Result) = bWas;
    Trace.Finish("execFastForward", bWas ? "1" : "0");
}
