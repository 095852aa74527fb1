// Mode 10: a mover on its way from the key offsets it left (OldPos, OldRot) to the key KeyNum,
// PhysAlpha of the way there, at PhysRate a second. A glide type of 1 eases in and out by a
// cubic smooth step. Reaching the key ends the move: bInterpolating clears and the mover
// hears "InterpolateEnd". A refused step keeps PhysAlpha, so the mover tries again. The key is
// read at each pass, so that a move that script sets up during a step takes the time left.
#include "Actor/VoActorEvents.h"
#include "VoKeyframe.h"
#include "VoBrushClasses.h"
#include "VoEngineEvents.h"
#include "VoLevel.h"
#include "VoText.h"

namespace
{
constexpr uint8_t GLIDE_EASED = 1;

// The share of the way at Alpha along the move.
float KeyShare(const AMover& Mover, float Alpha)
{
    if (Mover.MoverGlideType != GLIDE_EASED)
        return Alpha;
    const double A = Alpha;
    return static_cast<float>(3.0 * A * A - 2.0 * A * A * A);
}

// Share of the turn from OldRot to the key's rotation: the whole turn sums in 32 bits.
int32_t KeyAngle(int32_t Old, int32_t Key, int32_t Base, float Share)
{
    const int32_t Turn = WrappedDifference(WrappedSum(Key, Base), Old);
    return WrappedSum(Old, appTrunc(static_cast<float>(Turn) * Share));
}

// One step of the move to Alpha; whether the level let the mover make it.
UBOOL StepToward(AMover* Mover, int32_t Key, float Alpha)
{
    const float Share = KeyShare(*Mover, Alpha);
    const FRotator& KeyRot = Mover->KeyRot[Key];
    const FRotator NewRotation(KeyAngle(Mover->OldRot.Pitch, KeyRot.Pitch, Mover->BaseRot.Pitch, Share),
                               KeyAngle(Mover->OldRot.Yaw, KeyRot.Yaw, Mover->BaseRot.Yaw, Share),
                               KeyAngle(Mover->OldRot.Roll, KeyRot.Roll, Mover->BaseRot.Roll, Share));
    const FVector Destination =
        Mover->OldPos + (Mover->KeyPos[Key] + Mover->BasePos - Mover->OldPos) * Share;
    FCollisionHit Hit;
    return Mover->XLevel->MoveActor(Mover, Destination - Mover->Location, NewRotation, Hit);
}
}

void AActor::PhysicsMoverKeys(float DeltaTime)
{
    auto* Mover = Cast<AMover>(this);
    if (!Mover)
        return;
    for (int32_t Pass = 0; bInterpolating && Pass < MAX_KEYFRAME_PASSES; Pass++)
    {
        // A mover that its event destroyed and restarted takes no further step.
        if (DeltaTime <= 0.0f || bDeleteMe)
            return;
        // Read each pass: a step's events (EncroachingOn, InterpolateEnd) may have set up a new
        // move, and the time left goes toward its key, not back toward the one given up.
        const int32_t Key = ClampedKey(Mover->KeyNum);
        float Alpha = PhysAlpha + DeltaTime * PhysRate;
        if (Alpha > 1.0f)
        {
            DeltaTime = static_cast<float>((Alpha - 1.0) / (static_cast<double>(Alpha) - PhysAlpha) * DeltaTime);
            Alpha = 1.0f;
        }
        else
            DeltaTime = 0.0f;
        if (!StepToward(Mover, Key, Alpha))
            continue;
        PhysAlpha = Alpha;
        if (Alpha == 1.0f)
        {
            bInterpolating = 0;
            SendActorEvent(this, ENGINE_InterpolateEnd, nullptr);
        }
    }
}
