// Nodes that want special handling (a lift, a door to open first) send the pawn elsewhere:
// to the actor their "SpecialHandling" answers, or along a route to it.
#include "VoNavNetwork.h"

void APawn::HandleSpecialNode(AActor*& Path)
{
    AActor* Node = Path;
    AActor* Handler = Node->CallSpecialHandling(this);
    Path = Handler;
    if (!Handler || Handler == Node)
        return;
    if (!bCanUseSpecialPaths)
    {
        Path = nullptr;
        return;
    }
    SpecialGoal = Handler;
    if (ActorReachable(Handler, 0))
    {
        if (!Handler->IsProbeEnabled(NAME_SpecialHandling))
            return;
        AActor* Further = Handler->CallSpecialHandling(this);
        if (!Further || Further == Handler)
            Path = Further;
        else
            Path = ActorReachable(Further, 0) ? Further : nullptr;
        return;
    }
    AActor* First = nullptr;
    if (FindPathToActor(Handler, 0, First, 1) && First != Node)
    {
        SpecialGoal = Handler;
        Path = First;
    }
    else
    {
        Path = nullptr;
    }
}
