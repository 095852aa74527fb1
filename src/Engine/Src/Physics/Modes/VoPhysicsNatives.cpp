// AutonomousPhysics: the physics a client runs itself for its own pawn, with the acceleration
// the server sees (one decimal).
#include "VoEngineNatives.h"
#include "VoActor.h"

namespace
{
float ToOneDecimal(float Value)
{
    return static_cast<float>(appTrunc(10.0f * Value) * 0.1);
}
}

VO_ENGINE_NATIVE(AActor, AutonomousPhysics)
{
    P_GET_FLOAT(DeltaSeconds);
    P_FINISH;
    auto* Actor = static_cast<AActor*>(Context);
    FVector& Acceleration = Actor->Acceleration;
    Acceleration = FVector(ToOneDecimal(Acceleration.X), ToOneDecimal(Acceleration.Y), ToOneDecimal(Acceleration.Z));
    if (Actor->Physics != PHYS_None)
        Actor->PerformPhysics(DeltaSeconds);
}
