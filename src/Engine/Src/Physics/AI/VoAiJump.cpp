// The horizontal velocity of a jump that lands at a goal: the jump's rise and fall are stepped
// through in twentieths of a second until it comes down to the goal's height, and the distance
// is covered in that time, at most at GroundSpeed.
#include <algorithm>
#include <cmath>

#include "Actor/Natives/VoNativeTrace.h"
#include "VoEngineNatives.h"
#include "VoPawnClasses.h"

#include "Physics/VoPawnMoves.h"

namespace
{
constexpr double JumpStep = 0.05;
// Without the gravity of its zone a jump falls as in weak gravity.
constexpr float NoGravityPull = -100.0f;
// An infinite start speed or goal depth would never come down: the simulation stops here and
// goes on with the values reached.
constexpr int32_t MaxJumpSteps = 100000;

// The flight time of a jump that starts at vertical speed StartZ and lands ZDiff higher.
float FlightTime(float StartZ, float ZDiff, float Gravity)
{
    float Z = 0.0f;
    float T = 0.0f;
    float Vz = StartZ;
    for (int32_t Step = 0; (Z > ZDiff || Vz > 0.0f) && Step < MaxJumpSteps; ++Step)
    {
        Vz = static_cast<float>(Vz + Gravity * JumpStep);
        T = static_cast<float>(T + JumpStep);
        Z = static_cast<float>(Z + Vz * JumpStep);
    }
    // Back to the moment the fall crossed the goal's height.
    if (std::fabs(Vz) > 1.0f)
        T -= (Z - ZDiff) / Vz;
    return T;
}
}

void APawn::ComputeJumpVelocity(const FVector& Dest, FVector& JumpVel) const
{
    float Gravity = ZoneOf(*this)->ZoneGravity.Z;
    if (!(Gravity < 0.0f))
        Gravity = NoGravityPull;

    const float StartZ = JumpVel.Z;
    const float T = FlightTime(StartZ, Dest.Z - Location.Z, Gravity);

    JumpVel = FVector(Dest.X - Location.X, Dest.Y - Location.Y, 0.0f);
    float Speed = GroundSpeed;
    if (T > 0.0f)
    {
        const float Distance = JumpVel.Size();
        if (Distance > 0.0f)
            JumpVel = JumpVel * (1.0f / Distance);
        Speed = std::min(GroundSpeed, Distance / T);
    }
    else
    {
        JumpVel = JumpVel.SafeNormal();
    }
    JumpVel.X *= Speed;
    JumpVel.Y *= Speed;
    JumpVel.Z = StartZ;
}

// The velocity a jump with the pawn's vertical speed needs to land at Destination; the pawn's
// own Velocity is left as it is.
VO_ENGINE_NATIVE(APawn, EAdjustJump)
{
    auto* Pawn = static_cast<APawn*>(Context);
    P_FINISH;
    const FNativeTrace Trace(Pawn);
    FVector JumpVel = Pawn->Velocity;
    Pawn->ComputeJumpVelocity(Pawn->Destination, JumpVel);
    *static_cast<FVector*>(Result) = JumpVel;
    Trace.Finish("execEAdjustJump", "0");
}
