// Touching: the four-slot touch list of an actor, its eviction rules and events.
#include <iterator>

#include "VoActorEvents.h"
#include "VoBrushClasses.h"
#include "VoEngineEvents.h"
#include "VoOutputDevice.h"
#include "VoPawnClasses.h"
#include "VoZoneClasses.h"

namespace
{
constexpr int32_t NO_SLOT = -1;

bool IsPlayerPawn(AActor* Actor)
{
    auto* Pawn = Cast<APawn>(Actor);
    return Pawn && Pawn->bIsPlayer;
}

// The lowest slot whose toucher fails Keep, separated from Actor; NO_SLOT when all pass. A
// slot that an event's script emptied meanwhile is taken as it is.
template<class TKeep> int32_t EvictFirst(AActor* Actor, TKeep Keep)
{
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(Actor->Touching)); i++)
    {
        if (!Actor->Touching[i])
            return i;
        if (!Keep(Actor->Touching[i]))
        {
            Actor->SeparateTouching(Actor->Touching[i], 0);
            return i;
        }
    }
    return NO_SLOT;
}

// Frees a slot of a full list: every toucher at rest goes (the last freed slot is used), else
// a non-pawn makes room for a pawn, else a non-player for a player.
int32_t MakeRoom(AActor* Actor, AActor* Other)
{
    int32_t Freed = NO_SLOT;
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(Actor->Touching)); i++)
    {
        AActor* Toucher = Actor->Touching[i];
        if (!Toucher)
        {
            Freed = i; // emptied by the script of an earlier separation's event
            continue;
        }
        check(Actor->Touching[i]->IsValid());
        if (Toucher->Physics == PHYS_None)
        {
            Actor->SeparateTouching(Toucher, 0);
            Freed = i;
        }
    }
    if (Freed != NO_SLOT || !Other->IsA(APawn::StaticClass()))
        return Freed;
    Freed = EvictFirst(Actor, [](AActor* Toucher) { return Toucher->IsA(APawn::StaticClass()); });
    if (Freed != NO_SLOT || !IsPlayerPawn(Other))
        return Freed;
    return EvictFirst(Actor, IsPlayerPawn);
}
}

UBOOL AActor::AddTouching(AActor* Other)
{
    AActor* Actor = this;
    check(Actor);
    check(Other);
    check(Actor!=Other);
    int32_t Slot = NO_SLOT;
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(Touching)); i++)
    {
        if (Touching[i] == Other)
            return 1;
        if (!Touching[i])
            Slot = i;
    }
    if (Slot == NO_SLOT)
        Slot = MakeRoom(this, Other);
    if (Slot == NO_SLOT)
        return 1;
    Touching[Slot] = Other;
    SendActorEvent(this, ENGINE_Touch, Other);
    return Touching[Slot] == Other;
}

void AActor::TouchEachOther(AActor* Other)
{
    if (AddTouching(Other))
        Other->AddTouching(this);
}

void AActor::SeparateTouching(AActor* Other, UBOOL SuppressFirstEvent)
{
    check(Other!=this);
    for (AActor*& Slot : Touching)
    {
        if (Slot == Other)
        {
            Slot = nullptr;
            if (!SuppressFirstEvent)
                SendActorEvent(this, ENGINE_UnTouch, Other);
            break;
        }
    }
    for (AActor*& Slot : Other->Touching)
    {
        if (Slot == this)
        {
            Slot = nullptr;
            SendActorEvent(Other, ENGINE_UnTouch, this);
            break;
        }
    }
}

UBOOL AActor::CollisionCylindersOverlap(const AActor* Other) const
{
    const auto IsModelBrush = [](const AActor* Actor) { return Actor->Brush && Actor->IsA(ABrush::StaticClass()); };
    if (IsModelBrush(this) || IsModelBrush(Other) || Other == Level)
        return 0;
    const float R = CollisionRadius + Other->CollisionRadius;
    const float H = CollisionHeight + Other->CollisionHeight;
    const float DX = Location.X - Other->Location.X;
    const float DY = Location.Y - Other->Location.Y;
    const float DZ = Location.Z - Other->Location.Z;
    return R * R > DX * DX + DY * DY && H * H > DZ * DZ;
}

void AActor::EventBump(AActor* Other)
{
    SendActorEvent(this, ENGINE_Bump, Other);
}
