// The collision hash's queries: line, point, radius and encroachment.
#include <algorithm>
#include <cstddef>

#include "VoCollisionHashPrivate.h"
#include "VoMem.h"
#include "VoOutputDevice.h"
#include "VoPrimitive.h"

namespace
{
// Each query turns the volume it is asked about into a box, has ForEachNewActor hand over the
// actors of the cells that box covers, and puts them one by one to an exact test. Hits are copied
// onto the caller's memory stack, so a returned list lasts only until that stack is popped. The
// line, point and radius queries prepend and so list the hits in reverse order of visit; the
// encroachment query appends and keeps that order. None of them sorts by distance.
FCollisionHit* NewHit(FMemoryStack& Mem, const FCollisionHit& Hit)
{
    return new (Mem.PushBytes(sizeof(FCollisionHit), alignof(FCollisionHit))) FCollisionHit(Hit);
}

FBox BoxAround(const FVector& Center, const FVector& HalfSize)
{
    FBox Box;
    Box.Min = Center - HalfSize;
    Box.Max = Center + HalfSize;
    Box.IsValid = 1;
    return Box;
}
}

// The box must hold the whole sweep, so it spans both ends and is widened by the extent: from X
// 100 to X -50 with an extent of 20 it runs from -70 to 120. Cells far off a diagonal line are
// visited too, and LineCheck weeds out their actors.
FCollisionHit* FCollisionHash::LineQuery(FMemoryStack& Mem, const FVector& End, const FVector& Start,
                                         const FVector& Extent, uint8_t ExtraNodeFlags)
{
    FBox Box;
    Box.Min = FVector(std::min(Start.X, End.X), std::min(Start.Y, End.Y), std::min(Start.Z, End.Z)) - Extent;
    Box.Max = FVector(std::max(Start.X, End.X), std::max(Start.Y, End.Y), std::max(Start.Z, End.Z)) + Extent;
    FCollisionHit* Result = nullptr;
    ForEachNewActor(CellsOf(Box), [&](AActor* Actor) {
        FCollisionHit TestHit(0.0f);
        UPrimitive* Primitive = Actor->GetPrimitive();
        if (Primitive && Primitive->LineCheck(TestHit, Actor, End, Start, Extent, ExtraNodeFlags) == 0)
        {
            TestHit.Next = Result;
            Result = NewHit(Mem, TestHit);
        }
    });
    return Result;
}

// The query's own node flags are not passed on: the primitives are asked plainly.
FCollisionHit* FCollisionHash::PointQuery(FMemoryStack& Mem, const FVector& Location, const FVector& Extent,
                                          uint8_t)
{
    FCollisionHit* Result = nullptr;
    ForEachNewActor(CellsOf(BoxAround(Location, Extent)), [&](AActor* Actor) {
        FCollisionHit TestHit(1.0f);
        UPrimitive* Primitive = Actor->GetPrimitive();
        if (Primitive && Primitive->PointCheck(TestHit, Actor, Location, Extent, 0) == 0)
        {
            check(TestHit.Actor==Actor);
            TestHit.Next = Result;
            Result = NewHit(Mem, TestHit);
        }
    });
    return Result;
}

FCollisionHit* FCollisionHash::RadiusQuery(FMemoryStack& Mem, const FVector& Location, float Radius)
{
    const float RadiusSquared = Radius * Radius;
    FCollisionHit* Result = nullptr;
    ForEachNewActor(CellsOf(BoxAround(Location, FVector(Radius, Radius, Radius))), [&](AActor* Actor) {
        const FVector Offset = Actor->Location - Location;
        // Only the actor's Location counts, not its cylinder, and the edge is outside: at radius
        // 100, an actor exactly 100 away is left out.
        if (Offset.X * Offset.X + Offset.Y * Offset.Y + Offset.Z * Offset.Z < RadiusSquared)
        {
            FCollisionHit Found(1.0f, Result);
            Found.Actor = Actor;
            Result = NewHit(Mem, Found);
        }
    });
    return Result;
}

FCollisionHit* FCollisionHash::EncroachQuery(FMemoryStack& Mem, AActor* Actor, FVector Location, FRotator Rotation,
                                             uint8_t)
{
    check(Actor!=NULL);
    UPrimitive* Primitive = Actor->GetPrimitive();
    if (!Primitive)
        return nullptr;
    // The primitive is given only the actor, so the actor itself must stand at the trial place
    // while it is asked. The swap keeps the real place in the by-value parameters for the second
    // pair of swaps to restore, so the code between must not return early.
    std::swap(Actor->Location, Location);
    std::swap(Actor->Rotation, Rotation);
    FCollisionHit* Result = nullptr;
    FCollisionHit** Tail = &Result;
    ForEachNewActor(CellsOf(Primitive->GetCollisionBoundingBox(Actor)), [&](AActor* Other) {
        if (Other == Actor || Other->IsMovingBrush())
            return;
        FCollisionHit TestHit(1.0f);
        const FVector Cylinder(Other->CollisionRadius, Other->CollisionRadius, Other->CollisionHeight);
        if (Primitive->PointCheck(TestHit, Actor, Other->Location, Cylinder, 0) == 0)
        {
            // The check ran on the moving actor's own primitive, so the record is rewritten to
            // name the actor that was encroached on.
            TestHit.Actor = Other;
            TestHit.Primitive = nullptr;
            *Tail = NewHit(Mem, TestHit);
            Tail = &(*Tail)->Next;
        }
    });
    std::swap(Actor->Location, Location);
    std::swap(Actor->Rotation, Rotation);
    return Result;
}
