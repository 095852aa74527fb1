// The game's climbing modes of the player pawn: pulling itself up onto a ledge, climbing a
// ladder surface and hanging from a ledge by the hands. Each asks the scripts for the next mode
// through "ChangePhysics"; only stepping off a ladder onto a floor sets walking itself.
#include "Physics/VoPhysicsPrivate.h"
#include "VoPlayerPhysics.h"

namespace
{
constexpr float CLAMBER_STEP = 4.0f;
constexpr float CLAMBER_WALK_SPEED = 120.0f;
constexpr float LADDER_STEP = 4.0f;
}

void AZETH_PlayerPawn::PhysicsClamber(float DeltaTime, int32_t)
{
    DeltaTime = PlayerTickTime(DeltaTime);
    Acceleration = Velocity = FVector();
    const float Speed = DodgeClickTimer;
    if (Speed > 0.0f && Blocked(MoveBy(*this, FVector(0.0f, 0.0f, Speed * DeltaTime))))
    {
        EventChangePhysics(PHYS_Falling);
        return;
    }
    // The feet's height above the ledge's top: the pawn rises until they clear it.
    const float Above = Location.Z - CollisionHeight - LedgeHeight;
    if (Above < 0.0f || bDeleteMe)
        return;
    if (Speed > 0.0f)
    {
        const FCollisionHit Hit = MoveBy(*this, FacingOf(*this) * CLAMBER_STEP);
        if (!Blocked(Hit) || Above > CLAMBER_STEP)
            EventLanded(Hit.Normal);
    }
    else if (Blocked(MoveBy(*this, FacingOf(*this) * CLAMBER_WALK_SPEED * DeltaTime)))
        EventChangePhysics(PHYS_Walking);
}

void AZETH_PlayerPawn::StepOffLadder(const FVector& NewFloorNormal, AActor* Floor, float RemainingTime,
                                     int32_t Iterations)
{
    FloorNormal = NewFloorNormal;
    EventLanded(NewFloorNormal);
    SetPhysics(PHYS_Walking, Floor);
    Acceleration = Acceleration.SafeNormal();
    if (static_cast<double>(RemainingTime) > 0.01)
        PhysicsWalking(RemainingTime, Iterations);
}

void AZETH_PlayerPawn::PhysicsLadder(float DeltaTime, int32_t Iterations)
{
    DeltaTime = PlayerTickTime(DeltaTime);
    const FVector D = Acceleration * DeltaTime;
    // Climbing down probes at the feet, climbing up at the head, sideways nothing.
    if (CheckLadder(FCollisionHit(), D, false, D.Z < 0.0f, false, D.Z > 0.0f))
    {
        const FCollisionHit Hit = MoveBy(*this, D);
        NoteHitNode(*this, Hit.Item);
        if (Blocked(Hit) && Hit.Normal.Z > 0.0f)
        {
            Velocity.Z = 0.0f;
            StepOffLadder(Hit.Normal, Hit.Actor, TimeLeftOf(Hit.Time) * DeltaTime, Iterations);
            return;
        }
    }
    else if (D.Z > 0.0f)
    {
        // Past the ladder's top: onto the ledge it leads to, when there is one.
        const FVector Forward = FacingOf(*this) * LADDER_STEP;
        FCollisionHit Hit = MoveBy(*this, Forward);
        NoteHitNode(*this, Hit.Item);
        float Handled = 0.0f;
        if (Blocked(Hit) && HandleWallHit(Hit, Forward, Handled) && EventChangePhysics(PHYS_Clamber))
            return;
    }
    else if (EventChangePhysics(PHYS_Falling))
        return;
    DeriveVelocity(*this, DeltaTime);
}

void AZETH_PlayerPawn::PhysicsHanging(float DeltaTime, int32_t)
{
    DeltaTime = PlayerTickTime(DeltaTime);
    const FVector Facing = FacingOf(*this);
    const FVector Back = FVector(-Facing.X, -Facing.Y, 0.0f).SafeNormal();
    FVector Hand = Location;
    if (CheckHandHold(Back, Hand))
    {
        // The hands slide as far as their box goes, and only where the grip still holds.
        const FVector Wanted = Acceleration * DeltaTime;
        const FCollisionHit Reach =
            CheckLine(*this, Hand, Hand + Wanted, FVector(CollisionRadius, CollisionRadius, HandCollisionHeight));
        const FVector Move = Wanted * Reach.Time;
        if (CheckLedgeGrip(Back, Location + Move))
            MoveBy(*this, Move);
    }
    else
        EventFalling();
    DeriveVelocity(*this, DeltaTime);
}
