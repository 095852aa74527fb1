// The loop of a ForEach statement, which its iterator native runs itself: after the native's
// parameters come a 16-bit end offset and the body, which ends in EX_ForEachNext (run the
// body again for the next result) or leaves the loop through EX_ForEachExit (a break, or a
// return from inside the loop). The native stores each result into its out parameters and
// runs the body once per result from the calling frame.
#pragma once

#include "VoActor.h"
#include "VoLevel.h"
#include "VoScriptEntry.h"

class FForEachLoop
{
public:
    // Reads the end offset that follows the native's parameters; the body starts after it.
    explicit FForEachLoop(FFrame& InStack) : Stack(InStack), EndOffset(Stack.ReadWord()), BodyStart(Stack.Code) {}

    // Runs the body once, statement by statement; true when it asked for the next result,
    // false when it left the loop (the code then goes on after the exit token).
    bool RunBody()
    {
        Stack.Code = BodyStart;
        uint8_t Token;
        while ((Token = NextToken()) != EX_ForEachNext && Token != EX_ForEachExit)
            RunScriptStatement(Stack);
        Stack.Code++;
        return Token == EX_ForEachNext;
    }

    // No result is left: the code goes on behind the loop's end.
    void End() { Stack.JumpTo(EndOffset + 1); }

private:
    // Code comes from packages: a body that runs off its node's script is a fatal script error.
    uint8_t NextToken()
    {
        const int32_t Offset = static_cast<int32_t>(Stack.Code - Stack.Node->Script.GetData());
        if (Offset < 0 || Offset >= Stack.Node->Script.Num())
            Stack.ReportCodeOutOfRange(Offset);
        return *Stack.Code;
    }

    FFrame& Stack;
    int32_t EndOffset;
    uint8_t* BodyStart;
};

// Runs a whole ForEach loop: StoreNext finds the next result and stores it into the native's
// out parameters, or answers false when none is left.
template<class FStoreNext> void RunForEach(FFrame& Stack, FStoreNext&& StoreNext)
{
    FForEachLoop Loop(Stack);
    while (StoreNext())
    {
        if (!Loop.RunBody())
            return;
    }
    Loop.End();
}

// Runs the loop over Caller's level's actor list: every actor of BaseClass that Matches. The
// list's length is read anew at every step, so that actors the body spawns are found later in
// the same loop and the empty slots that destroyed actors leave are skipped. An actor without
// a level iterates over nothing.
template<class FMatches>
void ForEachLevelActor(FFrame& Stack, AActor* Caller, UClass* BaseClass, AActor** Out, FMatches Matches)
{
    ULevel* Level = Caller->XLevel;
    int32_t Index = 0;
    RunForEach(Stack, [&] {
        *Out = nullptr;
        while (Level && Index < Level->Actors.Num())
        {
            AActor* Candidate = Level->Actors(Index++);
            if (Candidate && Candidate->IsA(BaseClass) && Matches(Candidate))
            {
                *Out = Candidate;
                return true;
            }
        }
        return false;
    });
}
