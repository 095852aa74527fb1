// The latent turns of script AI: the pawn turns in place toward a point or an actor until its
// yaw is near enough; a glider, which cannot stop, keeps accelerating along its facing.
#include "Actor/Natives/VoNativeTrace.h"
#include "Actor/Tick/VoLatentAction.h"
#include "VoEngineNatives.h"
#include "VoPawnClasses.h"

#include "VoAiMoves.h"

namespace
{
void KeepGliding(APawn& Pawn)
{
    if (IsGlider(Pawn))
        Pawn.Acceleration = FacingOf(Pawn) * Pawn.AccelRate;
}

void EndWhenFacing(APawn& Pawn)
{
    if (Pawn.FaceToward(Pawn.Focus))
        EndLatentAction(&Pawn);
}
}

VO_ENGINE_NATIVE(APawn, TurnTo)
{
    auto* Pawn = static_cast<APawn*>(Context);
    P_GET_VECTOR(FocusPoint);
    P_FINISH;
    const FNativeTrace Trace(Pawn);
    Pawn->MoveTarget = nullptr;
    StartLatentAction(Pawn, Stack, ENGINE_NATIVE_APawn_PollTurnTo);
    Pawn->Focus = FocusPoint;
    KeepGliding(*Pawn);
    Pawn->FaceToward(Pawn->Focus);
    Trace.Finish("execTurnTo", "0");
}

VO_ENGINE_NATIVE(APawn, PollTurnTo)
{
    auto* Pawn = static_cast<APawn*>(Context);
    KeepGliding(*Pawn);
    EndWhenFacing(*Pawn);
}

VO_ENGINE_NATIVE(APawn, TurnToward)
{
    auto* Pawn = static_cast<APawn*>(Context);
    P_GET_OBJECT(AActor, Target);
    P_FINISH;
    if (!Target)
        return;
    const FNativeTrace Trace(Pawn);
    Pawn->FaceTarget = Target;
    StartLatentAction(Pawn, Stack, ENGINE_NATIVE_APawn_PollTurnToward);
    KeepGliding(*Pawn);
    Pawn->Focus = Target->Location;
    Pawn->FaceToward(Pawn->Focus);
    Trace.Finish("execTurnToward", "0");
}

// Follows the target as it moves; ends when it is gone.
VO_ENGINE_NATIVE(APawn, PollTurnToward)
{
    auto* Pawn = static_cast<APawn*>(Context);
    if (!Pawn->FaceTarget)
    {
        EndLatentAction(Pawn);
        return;
    }
    KeepGliding(*Pawn);
    Pawn->Focus = Pawn->FaceTarget->Location;
    EndWhenFacing(*Pawn);
}
