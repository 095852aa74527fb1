// Received replicated values turned into engine operations.
//
// The actor channel stores received values raw into the actor's fields, between the two calls
// here. The snapshot taken before lets the second call put the actor back as it was and then
// apply each changed value the proper way: through the collision hash, the level's moves, the
// base links with their events, the mover's key state and the unpacked animation. One record
// serves the whole process: one actor's receive ends before the next one's begins. Script that
// runs in between (a server asks the conditions of a client's values) meets the actor as it
// stood, in the hash, through BeginNetReceiveScript and EndNetReceiveScript.
#include <cmath>
#include <cstdint>
#include <utility>

#include "Net/VoReplicationList.h"
#include "VoBrushClasses.h"
#include "VoCollisionHash.h"
#include "VoCollisionHit.h"
#include "VoLevel.h"
#include "VoNetClasses.h"
#include "VoPawnClasses.h"

namespace
{
// Where the actor stands and how it collides: what the collision hash holds it by.
struct FPlacement
{
    FVector Location;
    FRotator Rotation;
    AActor* Base;
    uint8_t bCollideActors;
    float CollisionRadius;
    float CollisionHeight;
};

struct FNetReceiveSnapshot : FPlacement
{
    FPlane SimAnim;
    FVector SimInterpolate;
};

FNetReceiveSnapshot GSnapshot;
// The received placement while script runs in the middle of a receive.
FPlacement GReceivedPlacement;

// Small corrections of a moving simulated pawn are eased in rather than snapped.
constexpr float SMOOTH_LIMIT_SQUARED = 10000.0f;
constexpr float SMOOTH_STEP_SQUARED = 1600.0f;

float SquaredLength(const FVector& V)
{
    return V.X * V.X + V.Y * V.Y + V.Z * V.Z;
}

bool Differs(const FVector& A, const FVector& B)
{
    return A.X != B.X || A.Y != B.Y || A.Z != B.Z;
}

bool Differs(const FPlane& A, const FPlane& B)
{
    return A.X != B.X || A.Y != B.Y || A.Z != B.Z || A.W != B.W;
}

bool Differs(const FRotator& A, const FRotator& B)
{
    return A.Pitch != B.Pitch || A.Yaw != B.Yaw || A.Roll != B.Roll;
}

FPlacement PlacementOf(const AActor* Actor)
{
    return {Actor->Location,       Actor->Rotation,        Actor->Base, static_cast<uint8_t>(Actor->bCollideActors),
            Actor->CollisionRadius, Actor->CollisionHeight};
}

void Place(AActor* Actor, const FPlacement& Placement)
{
    Actor->Location = Placement.Location;
    Actor->Rotation = Placement.Rotation;
    Actor->Base = Placement.Base;
    Actor->bCollideActors = Placement.bCollideActors & 1;
    Actor->CollisionRadius = Placement.CollisionRadius;
    Actor->CollisionHeight = Placement.CollisionHeight;
}

template<class T> bool Differs(T A, T B)
{
    return A != B;
}

template<class T> T Chosen(const T& Received, const T& Before, const T& After)
{
    return Differs(Received, Before) ? Received : After;
}

// Each received value that differs from the one before the receive, else the script's.
FPlacement ReceivedOverScript(const FPlacement& Received, const FPlacement& Before, const FPlacement& After)
{
    return {Chosen(Received.Location, Before.Location, After.Location),
            Chosen(Received.Rotation, Before.Rotation, After.Rotation),
            Chosen(Received.Base, Before.Base, After.Base),
            Chosen(Received.bCollideActors, Before.bCollideActors, After.bCollideActors),
            Chosen(Received.CollisionRadius, Before.CollisionRadius, After.CollisionRadius),
            Chosen(Received.CollisionHeight, Before.CollisionHeight, After.CollisionHeight)};
}

// A received float as an integer. Packets are outside input: values beyond an int (or NaN)
// are clamped before the conversion, which would otherwise be undefined.
int32_t ToIntClamped(float Z)
{
    if (!(Z == Z))
        return 0;
    const double Clamped = std::fmax(static_cast<double>(INT32_MIN), std::fmin(static_cast<double>(INT32_MAX), Z));
    return static_cast<int32_t>(Clamped);
}

void ApplyMoverKeys(AMover* Mover)
{
    Mover->OldPos = Mover->SimOldPos;
    Mover->OldRot = FRotator(Mover->SimOldRotPitch, Mover->SimOldRotYaw, Mover->SimOldRotRoll);
    const int32_t Keys = ToIntClamped(Mover->SimInterpolate.Z);
    Mover->KeyNum = static_cast<uint8_t>(Keys & 0xFF);
    Mover->PrevKeyNum = static_cast<uint8_t>((Keys >> 8) & 0xFF);
    Mover->PhysAlpha = static_cast<float>(Mover->SimInterpolate.X * 0.01);
    Mover->PhysRate = static_cast<float>(Mover->SimInterpolate.Y * 0.01);
    Mover->SetPhysics(PHYS_MoverKeys);
    Mover->bInterpolating = 1;
}

bool IsPlayingDemo(const AActor* Actor)
{
    const ULevel* Level = Actor->XLevel;
    return Level && Level->DemoRecDriver && Level->DemoRecDriver->ServerConnection;
}

void ApplyAnimation(AActor* Actor)
{
    const FPlane& Anim = Actor->SimAnim;
    Actor->AnimFrame = static_cast<float>(Anim.X * 0.0001);
    Actor->AnimRate = static_cast<float>(Anim.Y * 0.0002);
    Actor->TweenRate = static_cast<float>(Anim.Z * 0.001);
    Actor->AnimLast = static_cast<float>(Anim.W * 0.0001);
    if (Actor->AnimLast < 0.0f)
    {
        Actor->bAnimLooping = 1;
        Actor->AnimLast = -Actor->AnimLast;
        if (Actor->IsA(APawn::StaticClass()) && Actor->AnimMinRate < 0.5f)
            Actor->AnimMinRate = 0.5f;
    }
    else
        Actor->bAnimLooping = 0;
}

bool IsMovingSimulatedPawn(const AActor* Actor)
{
    const FVector& V = Actor->Velocity;
    return Actor->IsA(APawn::StaticClass()) && Actor->Role == ROLE_SimulatedProxy &&
           (std::fabs(V.X) >= 0.0001f || std::fabs(V.Y) >= 0.0001f || std::fabs(V.Z) >= 0.0001f);
}

// The received location, eased in for a moving simulated pawn that is nearly there.
void ApplyLocation(AActor* Actor, const FVector& Received)
{
    FVector Target = Received;
    const FVector Gap = Received - Actor->Location;
    const float DistSquared = SquaredLength(Gap);
    if (IsMovingSimulatedPawn(Actor) && DistSquared < SMOOTH_LIMIT_SQUARED)
    {
        if (DistSquared > SMOOTH_STEP_SQUARED)
        {
            Actor->MoveSmooth(Gap * 0.35f);
            const FVector Left = Received - Actor->Location;
            if (SquaredLength(Left) <= 0.75f * DistSquared)
                return;
            Target = (Actor->Location + Received) * 0.5f;
        }
        else
            Target = Actor->Location + Gap * 0.15f;
    }
    Actor->XLevel->FarMoveActor(Actor, Target, 0, 1);
}

void ApplyCollision(AActor* Actor, uint8_t ReceivedCollide)
{
    FCollisionHashBase* Hash = Actor->GetLevelHash();
    if (Hash && Actor->bCollideActors)
        Hash->UnhashActor(Actor);
    Actor->bCollideActors = ReceivedCollide & 1;
    if (Hash && Actor->bCollideActors)
        Hash->HashActor(Actor);
}

void ApplyBase(AActor* Actor, AActor* Received)
{
    Actor->EventBump(Received);
    if (Received)
        Received->EventBump(Actor);
    // The bump events may have run script: the received base is read again.
    Received = GSnapshot.Base;
    Actor->SetBase(Received, 1);
}
}

void AActor::SnapshotForNetReceive()
{
    GSnapshot.Location = Location;
    GSnapshot.Rotation = Rotation;
    GSnapshot.Base = Base;
    GSnapshot.bCollideActors = bCollideActors;
    GSnapshot.CollisionRadius = CollisionRadius;
    GSnapshot.CollisionHeight = CollisionHeight;
    GSnapshot.SimAnim = SimAnim;
    if (auto* Mover = Cast<AMover>(this))
        GSnapshot.SimInterpolate = Mover->SimInterpolate;
    if (FCollisionHashBase* Hash = GetLevelHash(); Hash && bCollideActors)
        Hash->UnhashActor(this);
}

void BeginNetReceiveScript(AActor* Actor)
{
    GReceivedPlacement = PlacementOf(Actor);
    Place(Actor, GSnapshot);
    if (FCollisionHashBase* Hash = Actor->GetLevelHash(); Hash && Actor->bCollideActors)
        Hash->HashActor(Actor);
}

void EndNetReceiveScript(AActor* Actor)
{
    if (FCollisionHashBase* Hash = Actor->GetLevelHash(); Hash && Actor->bCollideActors)
        Hash->UnhashActor(Actor);
    const FPlacement After = PlacementOf(Actor);
    Place(Actor, ReceivedOverScript(GReceivedPlacement, GSnapshot, After));
    static_cast<FPlacement&>(GSnapshot) = After;
}

void AActor::ApplyNetReceive()
{
    std::swap(Location, GSnapshot.Location);
    std::swap(Rotation, GSnapshot.Rotation);
    std::swap(Base, GSnapshot.Base);
    const uint8_t ReceivedCollide = static_cast<uint8_t>(bCollideActors);
    bCollideActors = GSnapshot.bCollideActors;
    GSnapshot.bCollideActors = ReceivedCollide;
    std::swap(CollisionRadius, GSnapshot.CollisionRadius);
    std::swap(CollisionHeight, GSnapshot.CollisionHeight);
    if (FCollisionHashBase* Hash = GetLevelHash(); Hash && bCollideActors)
        Hash->HashActor(this);

    if (auto* Mover = Cast<AMover>(this); Mover && Differs(Mover->SimInterpolate, GSnapshot.SimInterpolate))
        ApplyMoverKeys(Mover);
    if (auto* Player = Cast<APlayerPawn>(this); Player && IsPlayingDemo(this))
    {
        Player->ViewRotation.Pitch = ToIntClamped(Player->DemoViewPitch);
        Player->ViewRotation.Yaw = ToIntClamped(Player->DemoViewYaw);
    }
    if (Differs(SimAnim, GSnapshot.SimAnim))
        ApplyAnimation(this);
    if (Differs(Location, GSnapshot.Location))
        ApplyLocation(this, GSnapshot.Location);
    if (Differs(Rotation, GSnapshot.Rotation))
    {
        FCollisionHit Hit;
        XLevel->MoveActor(this, FVector(0, 0, 0), GSnapshot.Rotation, Hit, 0, 0, 0, 1);
    }
    if (CollisionRadius != GSnapshot.CollisionRadius || CollisionHeight != GSnapshot.CollisionHeight)
        SetCollisionSize(GSnapshot.CollisionRadius, GSnapshot.CollisionHeight);
    if (bCollideActors != GSnapshot.bCollideActors)
        ApplyCollision(this, GSnapshot.bCollideActors);
    if (Base != GSnapshot.Base)
        ApplyBase(this, GSnapshot.Base);
    bJustFarMoved = 0;
}
