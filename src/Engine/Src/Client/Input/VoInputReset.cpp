// The input at rest and once a frame: the binding to the viewport, the reset that lets go of
// every key and input property, the frame's held keys and axis rates, and the bindings let go
// when the input object goes.
#include "CoreGlobals.h"
#include "VoClientClasses.h"
#include "VoInputProperties.h"
#include "VoOutputDevice.h"
#include "VoPawnClasses.h"

namespace
{
// ReadInput's delta that asks for no frame: the axes are zeroed.
constexpr float NO_FRAME = -1.0f;
// The axes summed over a frame become amounts per 1/20 second.
constexpr double AXIS_RATE = 20.0;
}

void UInput::Init(UViewport* InViewport)
{
    Viewport = InViewport;
    ResetInput();
    GLog->Logf(NAME_Init, "Input system initialized for %s", Viewport->GetName());
}

void UInput::ResetInput()
{
    check(Viewport);
    appMemset(KeyDown, 0, sizeof(KeyDown));
    if (UObject* Actor = Viewport->Actor)
    {
        ForEachInputProperty(Actor, [&](UProperty* Property) {
            appMemset(reinterpret_cast<uint8_t*>(Actor) + Property->Offset, 0,
                      Property->ArrayDim * Property->ElementSize);
        });
    }
    Action = IST_None;
    Delta = 0.0f;
    Viewport->UpdateInput(1);
}

void UInput::ReadInput(float DeltaSeconds)
{
    if (!GIsRunning)
        return;
    if (DeltaSeconds != NO_FRAME)
    {
        for (int32_t Key = 0; Key < IK_MAX; Key++)
        {
            if (KeyDown[Key])
                Process(*GLog, Key, IST_Hold, DeltaSeconds);
        }
    }
    const float Scale = DeltaSeconds != NO_FRAME ? static_cast<float>(AXIS_RATE / DeltaSeconds) : 0.0f;
    UObject* Actor = Viewport ? Viewport->Actor : nullptr;
    if (!Actor)
        return;
    ForEachInputProperty(Actor, [&](UProperty* Property) {
        if (!Cast<UFloatProperty>(Property))
            return;
        float* Axes = reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(Actor) + Property->Offset);
        for (int32_t i = 0; i < Property->ArrayDim; i++)
            Axes[i] *= Scale;
    });
}

void UInput::Destroy()
{
    for (FString& Binding : Bindings)
        Binding.Empty();
    for (FInputAlias& Alias : Aliases)
        Alias.Command.Empty();
    Super::Destroy();
}
