// The zones an actor is in: its own region, and for pawns the regions of their head (or the
// player's chest) and feet, with the events of a change.
#include "Actor/VoActorEvents.h"
#include "VoEngineEvents.h"
#include "VoInfoClasses.h"
#include "VoLevel.h"
#include "VoPawnClasses.h"
#include "VoZoneClasses.h"

namespace
{
FPointRegion PointRegionOf(const FZoneRegion& Region)
{
    FPointRegion Result;
    Result.Zone = Region.Zone;
    Result.iLeaf = Region.Leaf;
    Result.ZoneNumber = Region.ZoneNumber;
    return Result;
}

// Moves one of a pawn's part regions to the zone at Point, with Event on a change.
void UpdatePartRegion(ULevel* Level, APawn* Pawn, FPointRegion& Part, const FVector& Point, AZoneInfo* Fallback,
                      FName Event, UBOOL bTest)
{
    const FPointRegion Region = PointRegionOf(Level->Model->ZoneRegionAt(Fallback, Point));
    if (Region.Zone != Part.Zone && !bTest)
        SendActorEvent(Pawn, Event, Region.Zone);
    Part = Region;
}
}

void ULevel::UpdateActorZone(AActor* Actor, UBOOL bTest, UBOOL bForceRefresh)
{
    check(Actor);
    if (Actor->bDeleteMe)
        return;
    ALevelInfo* Info = GetLevelInfo();
    if (Actor == Info)
    {
        Actor->Region = OutsideRegion(Info);
        return;
    }
    auto* Pawn = Cast<APawn>(Actor);
    if (bForceRefresh)
    {
        Actor->Region = OutsideRegion(Info);
        if (Pawn)
            Pawn->HeadRegion = Pawn->FootRegion = OutsideRegion(Info);
    }
    AZoneInfo* Fallback = Info;
    const FPointRegion NewRegion = PointRegionOf(Model->ZoneRegionAt(Fallback, Actor->Location));
    if (NewRegion.Zone == Actor->Region.Zone || bTest)
    {
        Actor->Region = NewRegion;
    }
    else
    {
        if (Actor->Region.Zone)
            SendActorEvent(Actor->Region.Zone, ENGINE_ActorLeaving, Actor);
        SendActorEvent(Actor, ENGINE_ZoneChange, NewRegion.Zone);
        Actor->Region = NewRegion;
        SendActorEvent(NewRegion.Zone, ENGINE_ActorEntered, Actor);
    }
    if (!Pawn)
        return;
    // The game's player pawn keeps the zone of its chest where other pawns keep their head's.
    if (auto* Player = Cast<AZETH_PlayerPawn>(Pawn))
        UpdatePartRegion(this, Pawn, Player->ChestRegion, Player->GetChestLocation(), Fallback,
                         ENGINE_ChestZoneChange, bTest);
    else
        UpdatePartRegion(this, Pawn, Pawn->HeadRegion, Actor->Location + FVector(0.0f, 0.0f, Pawn->EyeHeight),
                         Fallback, ENGINE_HeadZoneChange, bTest);
    UpdatePartRegion(this, Pawn, Pawn->FootRegion, Actor->Location - FVector(0.0f, 0.0f, Actor->CollisionHeight),
                     Fallback, ENGINE_FootZoneChange, bTest);
    if (Info->NetMode != NM_Client && Pawn->PlayerReplicationInfo)
        Pawn->PlayerReplicationInfo->PlayerZone = Actor->Region.Zone;
}
