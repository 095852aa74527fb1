// Putting the input back to rest: no key held, no binding running, and the viewport actor's
// buttons and axes at 0; its binding to the viewport; and the bindings let go when the input
// object goes.
#include "CoreGlobals.h"
#include "VoClientClasses.h"
#include "VoInputProperties.h"
#include "VoOutputDevice.h"
#include "VoPawnClasses.h"

void UInput::Init(UViewport* InViewport)
{
    Viewport = InViewport;
    ResetInputState(Viewport->Actor);
    GLog->Logf(NAME_Init, "Input system initialized for %s", Viewport->GetName());
}

void UInput::ResetInputState(UObject* ViewportActor)
{
    appMemset(KeyDown, 0, sizeof(KeyDown));
    Action = IST_None;
    Delta = 0.0f;
    if (!ViewportActor)
        return;
    ForEachInputProperty(ViewportActor, [&](UProperty* Property) {
        appMemset(reinterpret_cast<uint8_t*>(ViewportActor) + Property->Offset, 0,
                  Property->ArrayDim * Property->ElementSize);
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
