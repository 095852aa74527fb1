// Placing actors: teleports, settling on the floor, finding room for a box, and the rules by
// which a moving actor pushes, encroaches on and touches what stands where it goes.
#include <cmath>

#include "Actor/VoActorEvents.h"
#include "CoreGlobals.h"
#include "VoCollisionHash.h"
#include "VoEngineEvents.h"
#include "VoLevel.h"
#include "VoMem.h"
#include "VoOutputDevice.h"
#include "Geometry/VoVectorOps.h"
#include "VoZoneClasses.h"

namespace
{
// A teleport in FarMoveActor takes the actor out of the hash, lets FindFreeSpot adjust the
// destination, asks CheckEncroachment, and then stores the new place and hashes the actor again.
// FindFreeSpot tries ever wider remedies: the place itself, nudges along the axes, nudges to the
// corners, then raising the box. CheckEncroachment serves teleports here and MoveActor alike; it
// asks everything in the way first and sends its notices only when nobody has refused. Script can
// run during these steps, so flags such as bCollideActors are read again afterwards.
constexpr float DROP_DISTANCE = 1000.0f;
constexpr float RAISE_STEP = 20.0f;
constexpr int32_t RAISE_TRIES = 3;

bool ListsActor(const FCollisionHit* Hits, const AActor* Other)
{
    for (const FCollisionHit* Each = Hits; Each; Each = Each->Next)
        if (Each->Actor == Other)
            return true;
    return false;
}

UBOOL EventEncroachingOn(AActor* Actor, AActor* Other)
{
    // The parameters start zeroed, so an event that sets no result counts as no objection.
    FEncroachingOnParms Parms{};
    Parms.Other = Other;
    Actor->CallEvent(Actor->FindFunctionOrFail(ENGINE_EncroachingOn), &Parms);
    return Parms.ReturnValue;
}
}

UBOOL ULevel::RefusesPlace(AActor* Actor, const FVector& Place)
{
    if (IsFinitePlace(Place))
        return 0;
    GLog->Logf(NAME_Warning, "%s: a move to a place that is not a number refused", Actor->GetName());
    return 1;
}

void ULevel::UnhashAfterScript(AActor* Actor)
{
    if (Hash && Actor->bCollideActors)
        Hash->UnhashActor(Actor);
}

UBOOL ULevel::FarMoveActor(AActor* Actor, const FVector& Dest, UBOOL bTest, UBOOL bNoCheck)
{
    check(Actor!=NULL);
    if (!GIsEditor && (Actor->bStatic || !Actor->bMovable))
        return 0;
    if (RefusesPlace(Actor, Dest))
        return 0;
    if (!bTest && ConstraintForbids(Actor, Dest))
        return 1;
    if (Hash && Actor->bCollideActors)
        Hash->UnhashActor(Actor);
    FVector NewLocation = Dest;
    UBOOL Result = 1;
    // Clients skip the search for actors that merely want a free spot, but not for those that
    // collide with the world. Only the world is considered, as bCheckActors is 0.
    if (!bNoCheck && (Actor->bCollideWorld || (Actor->bNeedsFreeSpot && GetLevelInfo()->NetMode != NM_Client)))
        Result = FindFreeSpot(FVector(Actor->CollisionRadius, Actor->CollisionRadius, Actor->CollisionHeight),
                              NewLocation, 0, 0);
    if (Result && !bTest && !bNoCheck && CheckEncroachment(Actor, NewLocation, Actor->Rotation, 1))
        Result = 0;
    // The encroachment events may have put the actor back in the hash. It has to be out before
    // Location changes, or its entry would stay in the cells of the old place.
    UnhashAfterScript(Actor);
    if (Result)
    {
        if (!bTest)
        {
            // Riders are let go, not carried along as in MoveActor; the loop ends early once
            // StandingCount reaches 0.
            for (int32_t i = 0; Actor->StandingCount > 0 && i < Actors.Num(); i++)
                if (Actors(i) && Actors(i)->Base == Actor)
                    Actors(i)->SetBase(nullptr, 1);
            Actor->bJustFarMoved = 1;
        }
        Actor->Location = Actor->OldLocation = NewLocation;
    }
    // Runs on failure too, so that a refused teleport leaves the actor hashed at its old place.
    if (Hash && Actor->bCollideActors)
        Hash->HashActor(Actor);
    if (Result)
        UpdateActorZone(Actor, bTest, 0);
    return Result;
}

UBOOL ULevel::DropToFloor(AActor* Actor)
{
    check(Actor!=NULL);
    FCollisionHit Hit;
    MoveActor(Actor, FVector(0.0f, 0.0f, -DROP_DISTANCE), Actor->Rotation, Hit);
    // True when something stopped the fall within 1000 units, which includes an actor already
    // resting on the floor.
    return Hit.Time < 1.0f;
}

// Traces a bare point towards Target; a clear path means there is nothing to be pushed away from,
// and the answer is 0. Otherwise Location moves along the surface normal, further the nearer the
// surface: with Dist 40 and a hit at 0.5 it moves 0.55 * 40 = 22 units. The shift stays in
// Location even if the box still does not fit.
UBOOL ULevel::NudgeAndPointCheck(FVector& Location, const FVector& Target, float Dist, const FVector& Extent,
                                 UBOOL bCheckActors, FCollisionHit& Hit)
{
    SingleLineCheck(Hit, nullptr, Target, Location, TRACE_HitMovers | TRACE_HitLevel, FVector());
    if (Hit.Time >= 1.0f)
        return 0;
    Location = Location + Hit.Normal * ((1.05f - Hit.Time) * Dist);
    return SinglePointCheck(Hit, Location, Extent, 0, GetLevelInfo(), bCheckActors);
}

UBOOL ULevel::FindFreeSpot(const FVector& Extent, FVector& Location, UBOOL bCheckActors, UBOOL bDirectTest)
{
    ALevelInfo* Info = GetLevelInfo();
    FCollisionHit Hit;
    if (!SinglePointCheck(Hit, Location, FVector(), 0, Info, bCheckActors))
        return 0; // the point itself is inside something: no nudge can help
    if (Extent.X == 0.0f && Extent.Y == 0.0f && Extent.Z == 0.0f)
        return 1;
    if ((!GIsEditor || bDirectTest) && SinglePointCheck(Hit, Location, Extent, 0, Info, bCheckActors))
        return 1;

    // Pushes add up in Work, each nudge starting where the last one left off, while the caller's
    // Location stays untouched until a place fits.
    FVector Work = Location;
    auto Nudge = [&](const FVector& Offset, float Dist) {
        return NudgeAndPointCheck(Work, Work + Offset, Dist, Extent, bCheckActors, Hit);
    };
    for (float Sign : {-1.0f, 1.0f})
    {
        if (Nudge(FVector(0.0f, 0.0f, (Extent.Z + 2.0f) * Sign), Extent.Z) ||
            Nudge(FVector((Extent.X + 2.0f) * Sign, 0.0f, 0.0f), Extent.X) ||
            Nudge(FVector(0.0f, (Extent.Y + 2.0f) * Sign, 0.0f), Extent.Y))
        {
            Location = Work;
            return 1;
        }
    }
    const float Diagonal = std::sqrt(SizeSquaredOf(Extent)) + 2.0f;
    for (float i : {-1.0f, 1.0f})
        for (float j : {-1.0f, 1.0f})
            for (float k : {-1.0f, 1.0f})
                if (Nudge(FVector(Extent.X * i, Extent.Y * j, Extent.Z * k), Diagonal))
                {
                    Location = Work;
                    return 1;
                }
    // No single nudge was enough, but the pushes together may be. The limit compares squares, so
    // the drift may reach about 1.22 times the length of Extent.
    if (SizeSquaredOf(Work - Location) < 1.5f * SizeSquaredOf(Extent) &&
        SinglePointCheck(Hit, Work, Extent, 0, Info, bCheckActors))
    {
        Location = Work;
        return 1;
    }

    FVector Raised = Location;
    for (int32_t Try = 0; Try < RAISE_TRIES; Try++)
    {
        // Tries 20, 40 and 60 units above the original place.
        Raised.Z += RAISE_STEP;
        if (!SinglePointCheck(Hit, Raised, Extent, 0, Info, bCheckActors))
            continue;
        SingleLineCheck(Hit, nullptr, Location, Raised, TRACE_HitMovers | TRACE_HitLevel, Extent);
        if (Hit.Time < 1.0f)
        {
            // The box is swept back down from the raised place and left where it lands: from 120
            // towards 100 with a hit at 0.25, Z becomes 115. If the sweep meets nothing, the next
            // height is tried.
            Location.Z = Raised.Z + (Location.Z - Raised.Z) * Hit.Time;
            return 1;
        }
    }
    return 0;
}

UBOOL ULevel::CheckEncroachment(AActor* Actor, const FVector& TestLocation, const FRotator& TestRotation,
                                UBOOL bTouchNotify)
{
    check(Actor);
    if (!Actor->bCollideActors && !Actor->bBlockActors && !Actor->bBlockPlayers && !Actor->IsMovingBrush())
        return 0;
    FMemoryMark Mark(GMem);
    FCollisionHit* Hits = Hash ? Hash->EncroachQuery(GMem, Actor, TestLocation, TestRotation, 0) : nullptr;
    for (FCollisionHit* Each = Hits; Each; Each = Each->Next)
    {
        AActor* Other = Each->Actor;
        if (Other == Actor || Other == Actors(0) || !Actor->IsBlockedBy(Other))
            continue;
        if (Actor->IsMovingBrush() && !Other->IsMovingBrush())
        {
            const FVector Push = TestLocation - Actor->Location;
            Other->MoveSmooth(Push);
            // The inner mark frees only the repeated query; the list in Hits lies below it and is
            // still being walked.
            FMemoryMark Again(GMem);
            const bool bStillIn =
                Hash && ListsActor(Hash->EncroachQuery(GMem, Actor, TestLocation, TestRotation, 0), Other);
            Again.Pop();
            if (!bStillIn)
                continue;
            // The push did not clear the other actor, so it is undone with the brush standing at
            // its test place, and then the brush is put back, because the move may yet be refused.
            const FVector Kept = Actor->Location;
            Actor->Location = TestLocation;
            Other->MoveSmooth(-Push);
            Actor->Location = Kept;
        }
        // An encroacher that its own answer destroyed goes no further.
        if (EventEncroachingOn(Actor, Other) || Actor->bDeleteMe)
        {
            Mark.Pop();
            return 1;
        }
    }
    if (bTouchNotify)
        SeparateLostTouches(Actor);
    // The second pass starts only after every objection has been heard, so a refused move sends no
    // EncroachedBy. It walks the list from before the pushes, so an actor that was pushed clear is
    // still told.
    for (FCollisionHit* Each = Hits; Each; Each = Each->Next)
    {
        AActor* Other = Each->Actor;
        if (Other == Actor || Other == Actors(0))
            continue;
        if (!Actor->IsBlockedBy(Other))
        {
            if (bTouchNotify)
                Actor->TouchEachOther(Other);
        }
        else
        {
            SendActorEvent(Other, ENGINE_EncroachedBy, Actor);
        }
    }
    Mark.Pop();
    return 0;
}
