// Putting the input back to rest: no key held, no binding running, and the viewport actor's
// buttons and axes at 0; and the bindings let go when the input object goes.
#include "VoClientClasses.h"
#include "VoProp.h"

namespace
{
// A script variable that key bindings drive: a byte is a button, a float an axis.
constexpr uint32_t CPF_Input = 0x00000004;
}

void UInput::ResetInputState(UObject* ViewportActor)
{
    appMemset(KeyDown, 0, sizeof(KeyDown));
    Action = IST_None;
    Delta = 0.0f;
    if (!ViewportActor)
        return;
    FPropertyIterator It{ViewportActor->GetClass(), ViewportActor->GetClass()->Children};
    for (It.SkipToProperty(); It.Struct; It.Field = It.Field->Next, It.SkipToProperty())
    {
        auto* Property = static_cast<UProperty*>(It.Field);
        const bool Driven = Cast<UByteProperty>(Property) || Cast<UFloatProperty>(Property);
        if (Driven && (Property->PropertyFlags & CPF_Input))
            appMemset(reinterpret_cast<uint8_t*>(ViewportActor) + Property->Offset, 0,
                       Property->ArrayDim * Property->ElementSize);
    }
}

void UInput::Destroy()
{
    for (FString& Binding : Bindings)
        Binding.Empty();
    for (FInputAlias& Alias : Aliases)
        Alias.Command.Empty();
    Super::Destroy();
}
