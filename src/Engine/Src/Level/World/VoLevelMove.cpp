// MoveActor: an actor's continuous move through the level, stopped 2 units short of what
// blocks it, carrying the actors based on it, with its bump, touch and zone events.
#include <cmath>

#include "Actor/VoActorEvents.h"
#include "VoBrushClasses.h"
#include "CoreGlobals.h"
#include "VoCollisionHash.h"
#include "VoEngineEvents.h"
#include "VoItemClasses.h"
#include "VoLevel.h"
#include "VoMem.h"
#include "VoPlatform.h"
#include "VoPawnClasses.h"
#include "Geometry/VoVectorOps.h"
#include "VoZoneClasses.h"

namespace
{
// MoveActor first sweeps the actor's cylinder along the move and shortens the move to what blocks
// it, then carries the riders, lets non-pawns check encroachment, and only then changes the
// actor's place. Bumps, touches and the zone update follow, because they work from the new place.
// Riders are moved by calling MoveActor again, so a stack of based actors is carried by recursion.
// The hit list stays on GMem until the mark is popped, and every return after the mark must pop
// it.
constexpr float MOVE_EPSILON = 0.0001f;
constexpr float TEST_MARGIN = 2.0f; // a move is tested this much longer and stops this much short

bool IsNoMovement(const FVector& Delta)
{
    // The test is per axis and strict, so a move of exactly 0.0001 along one axis still counts as
    // movement.
    return std::fabs(Delta.X) < MOVE_EPSILON && std::fabs(Delta.Y) < MOVE_EPSILON && std::fabs(Delta.Z) < MOVE_EPSILON;
}

bool IsBasedOn(AActor* Actor, const AActor* Base)
{
    return AActor::ChainReaches(Actor, Base, &AActor::Base, "Base");
}

FVector ExtentOf(const AActor* Actor)
{
    return FVector(Actor->CollisionRadius, Actor->CollisionRadius, Actor->CollisionHeight);
}

// Bump2 both ways, then Bump both ways.
void BumpEachOther(AActor* Actor, const FCollisionHit& Hit)
{
    FBump2Parms Parms{Actor, Hit.Location, -Hit.Normal};
    Hit.Actor->CallEvent(Hit.Actor->FindFunctionOrFail(ENGINE_Bump2), &Parms);
    Parms = {Hit.Actor, Hit.Location, Hit.Normal};
    Actor->CallEvent(Actor->FindFunctionOrFail(ENGINE_Bump2), &Parms);
    Hit.Actor->EventBump(Actor);
    Actor->EventBump(Hit.Actor);
}
}

// Must run before the base takes its new rotation and location, since the turn is worked out from
// the rotation the base still has.
void ULevel::MoveBasedActors(AActor* Actor, const FVector& Delta, const FRotator& NewRotation)
{
    const int32_t YawChange = NewRotation.Yaw - Actor->Rotation.Yaw;
    // The turn drops the two lowest bits of each yaw while the riders' own yaw takes the full
    // change: from 5 to 10, the turn is 8 - 4 = 4 and YawChange is 5.
    const FCoords Turn = GMath.UnitCoords * FRotator(0, (NewRotation.Yaw & ~3) - (Actor->Rotation.Yaw & ~3), 0);
    for (int32_t i = 0; i < Actors.Num(); i++)
    {
        AActor* Rider = Actors(i);
        if (!Rider || Rider->Base != Actor || Rider == Actor)
            continue;
        FVector Extra;
        if (!SameRotation(NewRotation, Actor->Rotation))
        {
            const FVector Offset = Actor->Location - Rider->Location;
            // Offset runs from the rider to the base. Adding Offset less its turned self puts the
            // rider at the base's location minus the turned offset, so it keeps its spot on the
            // turning base.
            Extra = Offset - Offset.TransformVectorBy(Turn);
        }
        FRotator RiderRotation = Rider->Rotation;
        RiderRotation.Yaw += YawChange;
        FCollisionHit RiderHit;
        // Bases are ignored here, because the base has not moved yet and would otherwise block its
        // own rider.
        MoveActor(Rider, Delta + Extra, RiderRotation, RiderHit, 0, 0, 1, 0);
        if (auto* Pawn = Cast<APawn>(Rider))
            Pawn->ViewRotation.Yaw += YawChange;
    }
}

void ULevel::TouchAlongMove(AActor* Actor, const FCollisionHit* Hits, const FCollisionHit& Hit, UBOOL bIgnoreBases)
{
    // The list is in time order, so the walk can stop at the blocking hit. Overlap is tested where
    // the actor now stands, so something it passed right through and left behind is not touched.
    for (const FCollisionHit* Each = Hits; Each && Each->Time < Hit.Time; Each = Each->Next)
    {
        AActor* Other = Each->Actor;
        if (IsBasedOn(Other, Actor) || (bIgnoreBases && IsBasedOn(Actor, Other)))
            continue;
        if (!Actor->IsBlockedBy(Other) && Actor->CollisionCylindersOverlap(Other))
            Actor->TouchEachOther(Other);
    }
}

void ULevel::SeparateLostTouches(AActor* Actor)
{
    for (AActor*& Slot : Actor->Touching)
        if (Slot && !Actor->CollisionCylindersOverlap(Slot))
            Actor->SeparateTouching(Slot, 0);
}

UBOOL ULevel::MoveActor(AActor* Actor, const FVector& InDelta, const FRotator& NewRotation, FCollisionHit& Hit,
                        UBOOL bTest, UBOOL bIgnorePawns, UBOOL bIgnoreBases, UBOOL bNoFail)
{
    check(Actor!=NULL);
    if (!GIsEditor && (Actor->bStatic || !Actor->bMovable))
        return 0;
    if (RefusesPlace(Actor, Actor->Location + InDelta))
    {
        Hit = FCollisionHit();
        return 0;
    }
    FVector Delta = InDelta;
    const bool bMovingBrush = Actor->IsMovingBrush();
    // A turn on the spot takes the full path only when there are riders to carry or the actor is a
    // moving brush; otherwise the rotation is simply stored and Hit is not written.
    if (IsNoMovement(Delta) &&
        (SameRotation(NewRotation, Actor->Rotation) || (Actor->StandingCount == 0 && !bMovingBrush)))
    {
        Actor->Rotation = NewRotation;
        return 1;
    }
    // Asking the constraint can run script, so test moves skip it. A forbidden crossing returns 1
    // although the actor stays where it is.
    if (!bTest && ConstraintForbids(Actor, Actor->Location + Delta))
        return 1;

    Hit = FCollisionHit();
    Stats.NumMoves++;
    const uint32_t StartCycles = appCycles();
    FMemoryMark Mark(GMem);

    const float DeltaSize = IsNoMovement(Delta) ? 0.0f : Delta.Size();
    const FVector Dir = DeltaSize > 0.0f ? Delta * (1.0f / DeltaSize) : Delta;
    const FVector TestDelta = Delta + Dir * TEST_MARGIN;

    FCollisionHit* Hits = nullptr;
    bool bTested = false;
    const bool bZeroDelta = Delta.X == 0.0f && Delta.Y == 0.0f && Delta.Z == 0.0f;
    // Moving brushes are not swept; what stands in their way is pushed or asked in
    // CheckEncroachment.
    if ((Actor->bCollideActors || Actor->bCollideWorld) && !bMovingBrush && !bZeroDelta)
    {
        Hits = MultiLineCheck(GMem, Actor->Location + TestDelta, Actor->Location, ExtentOf(Actor),
                              Actor->bCollideActors, Actor->bCollideWorld ? GetLevelInfo() : nullptr, 0);
        if (Actor->bCollideWorld || Actor->bBlockActors || Actor->bBlockPlayers)
        {
            for (FCollisionHit* Each = Hits; Each; Each = Each->Next)
            {
                AActor* Other = Each->Actor;
                if (bIgnorePawns && !Other->bStatic &&
                    (Other->IsA(APawn::StaticClass()) || Other->IsA(ADecoration::StaticClass())))
                    continue;
                if ((bIgnoreBases && IsBasedOn(Actor, Other)) || IsBasedOn(Other, Actor))
                    continue;
                // Set once a hit gets past the ignore rules, blocking or not; it later decides
                // whether the touch walk runs for actors that block both actors and players.
                bTested = true;
                if (Actor->IsBlockedBy(Other))
                {
                    Hit = *Each;
                    break;
                }
            }
        }
    }

    // With bNoFail the full move is made even when something blocks, and Hit keeps the time
    // measured on the longer test line.
    if (!bNoFail && Hit.Time < 1.0f)
    {
        const float Dist = (DeltaSize + TEST_MARGIN) * Hit.Time;
        if (Dist > TEST_MARGIN)
        {
            // A move of 100 is tested over 102. A hit at time 0.5 lies 51 units along, so the
            // actor travels 49 and Hit.Time becomes 0.49 of the move that was asked for.
            Delta = TestDelta * Hit.Time - Dir * TEST_MARGIN;
            Hit.Time = (Dist - TEST_MARGIN) / DeltaSize;
        }
        else
        {
            // The obstacle is within the margin, so there is no travel at all, and the zero time
            // makes the call return 0.
            Delta = FVector();
            Hit.Time = 0.0f;
        }
    }

    if (!bTest)
    {
        if (Actor->StandingCount)
            MoveBasedActors(Actor, Delta, NewRotation);
        if (!bNoFail && !Actor->IsA(APawn::StaticClass()) &&
            CheckEncroachment(Actor, Actor->Location + Delta, NewRotation, 0))
        {
            Stats.MoveCycles += static_cast<int32_t>(appCycles() - StartCycles - 34);
            Mark.Pop();
            return 0;
        }
    }

    // Read after the encroachment events, which may have changed bCollideActors, and kept in one
    // variable so that unhashing and hashing stay paired. The actor must leave the hash while it
    // still has its old place, which is all UnhashActor has to go by.
    FCollisionHashBase* ActorHash = Actor->bCollideActors ? Hash : nullptr;
    if (ActorHash)
        ActorHash->UnhashActor(Actor);
    Actor->Rotation = NewRotation;
    Actor->Location = Actor->Location + Delta;
    if (ActorHash)
        ActorHash->HashActor(Actor);

    if (!bTest)
    {
        // The level info in slot 0 stands for the world, which gets no bump events, and neither
        // does anything the actor is based on.
        if (Hit.Actor && Hit.Actor != Actors(0) && !IsBasedOn(Actor, Hit.Actor))
            BumpEachOther(Actor, Hit);
        if (bTested || !(Actor->bBlockActors && Actor->bBlockPlayers))
            TouchAlongMove(Actor, Hits, Hit, bIgnoreBases);
        SeparateLostTouches(Actor);
    }
    UpdateActorZone(Actor, bTest, 0);
    Stats.MoveCycles += static_cast<int32_t>(appCycles() - StartCycles - 34);
    Mark.Pop();
    return Hit.Time > 0.0f;
}
