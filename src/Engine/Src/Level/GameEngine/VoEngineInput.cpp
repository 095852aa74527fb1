// Keys and input events of a viewport: the console's script sees each first, then the key
// bindings of the viewport's input.
#include "CoreGlobals.h"
#include "VoClientClasses.h"
#include "VoEngine.h"
#include "VoGameEngineEvents.h"

namespace
{
UBOOL ConsoleKeyType(UConsole* Console, uint8_t Key)
{
    FConsoleKeyTypeParms Parms{};
    Parms.Key = Key;
    Console->CallEvent(Console->FindFunctionOrFail(NAME_KeyType), &Parms);
    return Parms.ReturnValue;
}

UBOOL ConsoleKeyEvent(UConsole* Console, uint8_t Key, EInputAction Action, float Delta)
{
    FConsoleKeyEventParms Parms{};
    Parms.Key = Key;
    Parms.Action = static_cast<uint8_t>(Action);
    Parms.Delta = Delta;
    Console->CallEvent(Console->FindFunctionOrFail(NAME_KeyEvent), &Parms);
    return Parms.ReturnValue;
}
}

UBOOL UEngine::Key(UViewport* Viewport, uint8_t InKey)
{
    return Viewport->Console && ConsoleKeyType(Viewport->Console, InKey);
}

UBOOL UEngine::InputEvent(UViewport* Viewport, uint8_t InKey, EInputAction Action, float Delta)
{
    if (Viewport->Console && Viewport->Actor)
        InKey = TranslateMenuKey(Viewport->Actor, InKey);
    if (Viewport->Console && ConsoleKeyEvent(Viewport->Console, InKey, Action, Delta))
    {
        // The console took the key; its release still reaches the input, which would
        // otherwise keep the key held.
        if (Action == IST_Release && Viewport->Input)
            Viewport->Input->PreProcess(InKey, Action, Delta);
        return 1;
    }
    if (Action == IST_Press)
        PlayerActed();
    if (!Viewport->Input || !Viewport->Input->PreProcess(InKey, Action, Delta))
        return 0;
    FOutputDevice& Ar = Viewport->Console ? static_cast<FOutputDevice&>(*Viewport->Console) : *GLog;
    return Viewport->Input->Process(Ar, InKey, Action, Delta);
}
