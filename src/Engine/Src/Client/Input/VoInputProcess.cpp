// Key events through the bindings: the key-down table that keeps presses and releases paired,
// and the running of a key's binding, command by command.
#include "VoClientClasses.h"
#include "VoParse.h"

namespace
{
// The longest command of a binding, its terminator included.
constexpr int32_t MAX_INPUT_COMMAND = 256;
}

UBOOL UInput::PreProcess(uint8_t Key, EInputAction InAction, float)
{
    check(Key<IK_MAX);
    if (InAction == IST_Press)
    {
        if (KeyDown[Key])
            return 0;
        KeyDown[Key] = 1;
    }
    else if (InAction == IST_Release)
    {
        if (!KeyDown[Key])
            return 0;
        KeyDown[Key] = 0;
    }
    return 1;
}

UBOOL UInput::Process(FOutputDevice& Ar, int32_t iKey, EInputAction InAction, float InDelta)
{
    check(iKey>=0&&iKey<IK_MAX);
    if (Bindings[iKey].Len() == 0)
        return 0;
    Action = InAction;
    Delta = InDelta;
    ExecInputCommands(*Bindings[iKey], Ar);
    Action = IST_None;
    Delta = 0.0f;
    return 1;
}

// Only a press runs ordinary console commands; a release runs those written after "OnRelease".
// Everything else reaches the input commands alone, so that holding a key or moving an axis
// never repeats a console command.
void UInput::ExecInputCommands(const char* Commands, FOutputDevice& Ar)
{
    char Line[MAX_INPUT_COMMAND];
    while (ParseLine(Commands, Line, MAX_INPUT_COMMAND, 0))
    {
        const char* Command = Line;
        if (Action == IST_Press && Viewport)
            Viewport->Exec(Command, Ar);
        else if (Action == IST_Release && Viewport && ParseCommand(Command, "OnRelease"))
            Viewport->Exec(Command, Ar);
        else
            Exec(Command, Ar);
    }
}
