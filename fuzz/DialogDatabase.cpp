// A dialog database file, read as a level reads it and then linked: the input is the file
// "..\int\GEN_Dialogue.txt". The engine has no level, as in a game without a dialog-input
// actor, so conditions are split and read but every keyword counts as false. Every problem
// must be a log line: a crash, a sanitizer report or a fatal error is a finding. The import
// leaves its text buffer to the collector, as a level leaves it until the next map's
// collection: garbage is collected in turn, every few dozen inputs (after each in a replay).
#include "FuzzSupport.h"

#include "CoreGlobals.h"
#include "VoDialogEngine.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzObjects();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size > 1 << 20)
        return 0;
    ServeFuzzPath("..\\int\\GEN_Dialogue.txt", Data, Size);
    {
        FDialogEngine Engine;
        Engine.LoadTextDatabase("GEN_Dialogue.txt");
        Engine.Init(nullptr);
        for (int32_t i = 0; i < Engine.Entries.Num(); i++)
        {
            TArray<int32_t> Found;
            Engine.FindMatchingLines(*Engine.Entries(i).NextLineSpec, Found, DEF_Continuation);
            Engine.IsLineSpecial(i);
        }
    }
    CollectGarbageInTurn(Data, Size);
    return 0;
}
