// The waits of script AI that end on their own: landing after a fall, a sleep cut short, and
// the clearing of a latent move.
#include "Actor/Tick/VoLatentAction.h"
#include "Actor/VoActorEvents.h"
#include "VoEngineEvents.h"
#include "VoEngineNatives.h"
#include "VoPawnClasses.h"

namespace
{
// How long a fall may last before the pawn hears "LongFall" on every tick it goes on.
constexpr float LongFallSeconds = 2.5f;

// The latent moves that steer the pawn, which ClearLatentMovement ends; turns and waits run on.
bool IsLatentMove(int32_t Action)
{
    switch (Action)
    {
    case ENGINE_NATIVE_APawn_PollMoveTo:
    case ENGINE_NATIVE_APawn_PollMoveToward:
    case ENGINE_NATIVE_APawn_PollStrafeTo:
    case ENGINE_NATIVE_APawn_PollStrafeFacing:
    case ENGINE_NATIVE_AZETH_Pawn_PollMoveTo2:
        return true;
    default:
        return false;
    }
}
}

// A pawn that does not fall goes on at once.
VO_ENGINE_NATIVE(APawn, WaitForLanding)
{
    auto* Pawn = static_cast<APawn*>(Context);
    P_FINISH;
    Pawn->LatentFloat = LongFallSeconds;
    if (Pawn->Physics == PHYS_Falling)
        StartLatentAction(Pawn, Stack, ENGINE_NATIVE_APawn_PollWaitForLanding);
}

VO_ENGINE_NATIVE(APawn, PollWaitForLanding)
{
    auto* Pawn = static_cast<APawn*>(Context);
    if (Pawn->Physics != PHYS_Falling)
    {
        EndLatentAction(Pawn);
        return;
    }
    Pawn->LatentFloat -= PollDeltaSeconds(Result);
    if (Pawn->LatentFloat < 0.0f)
        SendActorEvent(Pawn, ENGINE_LongFall);
}

// Wakes a sleeping pawn at its next poll; any other wait goes on.
VO_ENGINE_NATIVE(APawn, StopWaiting)
{
    auto* Pawn = static_cast<APawn*>(Context);
    P_FINISH;
    if (LatentActionOf(Pawn) == ENGINE_NATIVE_AActor_PollSleep)
        Pawn->LatentFloat = -1.0f;
}

VO_ENGINE_NATIVE(APawn, ClearLatentMovement)
{
    auto* Pawn = static_cast<APawn*>(Context);
    P_FINISH;
    const int32_t Action = LatentActionOf(Pawn);
    if (!IsLatentMove(Action))
        return;
    GLog->Logf("Clearing State Frame: %d", Action);
    Pawn->Acceleration = FVector();
    EndLatentAction(Pawn);
}
