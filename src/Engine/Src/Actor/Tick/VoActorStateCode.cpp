// An actor's state code, one piece per tick: the poll of the latent action it waits on, then
// statement after statement until the code stops, waits again, the actor is destroyed or its
// state has changed too often in one tick.
#include "CoreGlobals.h"
#include "VoActor.h"
#include "VoLevel.h"
#include "VoScript.h"
#include "VoScriptEntry.h"
#include "VoZoneClasses.h"

namespace
{
// A state that changes state in every statement gives up the tick at the fifth change.
constexpr int32_t MAX_STATE_CHANGES_PER_TICK = 4;
// The server's own actor, as against a client's proxy of it.
constexpr uint8_t AUTHORITY_ROLE = 4;

// A simulated copy of the actor (a client's, below ROLE_Authority) runs only the code of
// states marked to run there as well.
bool RunsStateCodeHere(const AActor& Actor, const FStateFrame& Frame)
{
    return Actor.Role >= AUTHORITY_ROLE || (Frame.StateNode && (Frame.StateNode->StateFlags & STATE_Simulated));
}

// The poll native of the latent action the frame waits on. The number comes from the frame,
// which a saved game restores: one outside the native table is a fatal script error.
void PollLatentAction(AActor* Actor, FStateFrame& Frame, float* DeltaSeconds)
{
    const int32_t Poll = Frame.LatentAction;
    if (Poll < 0 || Poll >= EX_Max)
        Frame.Fatalf("Latent action %i is outside the native table", Poll);
    GNatives[Poll](Actor, Frame, DeltaSeconds);
}
}

void AActor::RunStateCode(float DeltaSeconds)
{
    FStateFrame* Frame = GetStateFrame();
    if (!Frame || !Frame->Code || !RunsStateCodeHere(*this, *Frame) || IsBeingDeleted())
        return;
    const FScriptEntry Entry;
    UState* OldState = Frame->StateNode;
    if (Frame->LatentAction)
        PollLatentAction(this, *Frame, &DeltaSeconds);
    int32_t StateChanges = 0;
    while (!bDeleteMe && Frame->Code && !Frame->LatentAction)
    {
        RunStateStatement(*Frame);
        if (Frame->StateNode != OldState)
        {
            if (++StateChanges > MAX_STATE_CHANGES_PER_TICK)
                break;
            OldState = Frame->StateNode;
        }
    }
}

void AActor::CreateStateFrame()
{
    UObject::CreateStateFrame();
    // Asserted as the interpreter's own source reports them.
    auto Require = [](bool Holds, const char* Expr, int32_t Line) {
        if (!Holds)
            appFailAssert(Expr, "VoScript", Line);
    };
    Require(GetStateFrame(), "GetStateFrame()", __LINE__);
    Require(GetStateFrame()->Object == this, "GetStateFrame()->Object==this", __LINE__);
    Require(XLevel, "GetLevel()!=NULL", __LINE__);
    // An empty actor list has no first actor: the same failure, never a read past the list.
    Require(XLevel->Actors.Num() > 0 && XLevel->Actors(0), "GetLevel()->Actors(0)!=NULL", __LINE__);
    Require(XLevel->Actors(0) == Level, "GetLevel()->Actors(0)==Level", __LINE__);
    Require(Level, "Level!=NULL", __LINE__);
}
