// Teleports (FarMoveActor), pawns' movement constraints and the player pawn's chest zone.
#include <gtest/gtest.h>

#include "../MoveSceneSupport.h"
#include "VoMem.h"
#include "VoZoneClasses.h"

namespace
{
// Moves actors through a level by FarMoveActor, MoveActor and UpdateActorZone and checks where
// they end, what the collision hash holds and which script events ran. Each case builds its own
// FMoveScene, whose scripted actors note their events in GMoveEvents. GEncroachingAnswer and
// GCrossingAnswer are what those scripts reply, so a case sets them before it moves anything. The
// loops compare the whole event list per case and so rely on a new scene starting with an empty
// one. IsHashedAt asks the hash by a point query and copies the hits out of GMem before the mark
// releases them.
bool IsHashedAt(ULevel* Level, const AActor* Actor, const FVector& Location)
{
    FMemoryMark Mark(GMem);
    const std::vector<AActor*> Found = ActorsOf(Level->Hash->PointQuery(GMem, Location, FVector(1, 1, 1), 0));
    Mark.Pop();
    return std::find(Found.begin(), Found.end(), Actor) != Found.end();
}

FRESH_ENGINE_TEST(LevelPlacement, ATeleportLeavesItsRidersBehindAndMarksTheActor)
{
    FMoveScene Scene;
    AActor* Lift = Scene.Actor("Lift", FVector(-100, 0, -86));
    AActor* Rider = Scene.Actor("Rider", FVector(-100, 0, 0));
    Rider->SetBase(Lift, 1);
    const FVector Dest(100, 50, 0);

    EXPECT_TRUE(Scene.Level->FarMoveActor(Lift, Dest, 1));
    EXPECT_EQ(Rider->Base, Lift) << "a test keeps the riders";
    EXPECT_FALSE(Lift->bJustFarMoved);
    EXPECT_EQ(Lift->Location.X, 100.0f) << "a test still moves";

    // The test call really moved the lift to Dest, so this teleport brings it back to its first
    // place, and Dest becomes the place the hash must have forgotten.
    EXPECT_TRUE(Scene.Level->FarMoveActor(Lift, FVector(-100, 0, -86)));
    EXPECT_EQ(Rider->Base, nullptr);
    EXPECT_TRUE(Lift->bJustFarMoved);
    // OldLocation reads -100, the X of the landing place, not the 100 the lift has just left.
    EXPECT_EQ(Lift->OldLocation.X, -100.0f);
    EXPECT_TRUE(IsHashedAt(Scene.Level, Lift, FVector(-100, 0, -86)));
    EXPECT_FALSE(IsHashedAt(Scene.Level, Lift, Dest));
}

// The box room's east wall stands at x = 256.
FRESH_ENGINE_TEST(LevelPlacement, ATeleportFindsRoomNearAWallAndFailsInsideOne)
{
    FMoveScene Scene;
    AActor* Traveller = Scene.Actor("Traveller", FVector(0, 0, 0));
    // At x = 250 the actor's cylinder would reach through the wall, so the call can succeed only
    // by shifting it. The bound of 236 leaves 20 units between its centre and the wall at 256.
    EXPECT_TRUE(Scene.Level->FarMoveActor(Traveller, FVector(250, 0, 0)));
    EXPECT_LE(Traveller->Location.X, 236.0f) << "nudged out of the wall";

    EXPECT_FALSE(Scene.Level->FarMoveActor(Traveller, FVector(300, 0, 0)));
    EXPECT_LE(Traveller->Location.X, 236.0f) << "stays";
    EXPECT_TRUE(IsHashedAt(Scene.Level, Traveller, Traveller->Location)) << "hashed again after the failure";

    EXPECT_TRUE(Scene.Level->FarMoveActor(Traveller, FVector(300, 0, 0), 0, 1));
    EXPECT_EQ(Traveller->Location.X, 300.0f) << "no check goes anywhere";
}

FRESH_ENGINE_TEST(LevelPlacement, ATeleportOntoAnActorAsksWhetherItMayEncroach)
{
    for (UBOOL bEncroaching : {1, 0})
    {
        FMoveScene Scene;
        AActor* Traveller = Scene.Actor("Traveller", FVector(-100, 0, 0));
        Scene.Actor("Statue", FVector(100, 0, 0));
        GEncroachingAnswer = bEncroaching;
        // A yes to EncroachingOn vetoes the teleport: the traveller stays at -100 and the statue
        // hears nothing. After a no it lands at 110, overlapping the statue at 100, which is then
        // told by EncroachedBy.
        EXPECT_EQ(Scene.Level->FarMoveActor(Traveller, FVector(110, 0, 0)), !bEncroaching);
        EXPECT_EQ(Traveller->Location.X, bEncroaching ? -100.0f : 110.0f);
        EXPECT_EQ(GMoveEvents, bEncroaching ? FEvents{"Traveller EncroachingOn Statue"}
                                            : (FEvents{"Traveller EncroachingOn Statue", "Statue EncroachedBy Traveller"}));
    }
}

// The constraint is a cylinder of radius 100 around the origin; each case moves the pawn from
// x = From by Step (or teleports it there) with the pawn's flag and its script's answer.
FRESH_ENGINE_TEST(LevelPlacement, AConstrainedPawnCrossesTheEdgeOnlyWhenItsScriptAllows)
{
    struct FCase
    {
        float From;
        float Step;
        UBOOL bOutside;
        // Cases that stay on one side of the edge use 0 too, so a question asked needlessly would
        // also refuse the move and show in EndX.
        UBOOL Answer;
        bool bTeleport;
        // A refused move leaves the pawn at From; it is not carried up to the edge at 100.
        float EndX;
        UBOOL bOutsideAfter;
        FEvents Asked;
    };
    const FEvents Exit{"Pawn CanIExitMovementConstraint"}, Enter{"Pawn CanIEnterMovementConstraint"};
    const std::vector<FCase> Cases{
        {0.0f, 50.0f, 0, 0, false, 50.0f, 0, {}},       // inside to inside
        {0.0f, 150.0f, 0, 0, false, 0.0f, 0, Exit},     // refused
        {0.0f, 150.0f, 0, 1, false, 150.0f, 1, Exit},   // allowed: now outside
        {150.0f, -150.0f, 1, 0, false, 150.0f, 1, Enter},
        {150.0f, -150.0f, 1, 1, false, 0.0f, 0, Enter},
        {150.0f, 20.0f, 1, 0, false, 170.0f, 1, {}},    // outside to outside
        {0.0f, 150.0f, 0, 0, true, 0.0f, 0, Exit},      // a teleport asks too
        {0.0f, 150.0f, 0, 1, true, 150.0f, 1, Exit},
    };
    for (const FCase& Case : Cases)
    {
        FMoveScene Scene;
        AActor* Ring = Scene.Actor("Ring", FVector(0, 0, 0), 100.0f, 60.0f);
        // The ring serves only as a shape. Left in the hash and blocking, it would collide with
        // the pawns that start at its centre.
        Scene.Level->Hash->UnhashActor(Ring);
        Ring->bCollideActors = Ring->bBlockActors = Ring->bBlockPlayers = 0;
        auto* Pawn = Scene.Place<APawn>(Scene.PawnClass, "Pawn", FVector(Case.From, 0, 0));
        Pawn->bPawnActor = 1;
        Pawn->MovementConstraintActor = Ring;
        Pawn->bOutsideConstraint = Case.bOutside;
        GCrossingAnswer = Case.Answer;
        const FVector Dest(Case.From + Case.Step, 0, 0);
        FCollisionHit Hit;
        // FarMoveActor takes the destination and MoveActor the offset to it, so both aim at Dest.
        // As the return value hides a refusal, the three checks below have to tell the outcomes
        // apart.
        EXPECT_TRUE(Case.bTeleport ? Scene.Level->FarMoveActor(Pawn, Dest)
                                   : Scene.Level->MoveActor(Pawn, Dest - Pawn->Location, Pawn->Rotation, Hit))
            << "a refused move still answers 1";
        EXPECT_NEAR(Pawn->Location.X, Case.EndX, 0.01f) << Case.From << " " << Case.Step;
        EXPECT_EQ(Pawn->bOutsideConstraint, Case.bOutsideAfter) << Case.From << " " << Case.Step;
        EXPECT_EQ(GMoveEvents, Case.Asked) << Case.From << " " << Case.Step;
    }
}

FRESH_ENGINE_TEST(LevelPlacement, ATestMoveAndAPawnWithoutItsPawnBitIgnoreTheConstraint)
{
    FMoveScene Scene;
    AActor* Ring = Scene.Actor("Ring", FVector(0, 0, 0), 100.0f, 60.0f);
    Scene.Level->Hash->UnhashActor(Ring);
    Ring->bCollideActors = Ring->bBlockActors = Ring->bBlockPlayers = 0;
    auto* Pawn = Scene.Place<APawn>(Scene.PawnClass, "Pawn", FVector(0, 0, 0));
    Pawn->MovementConstraintActor = Ring;
    FCollisionHit Hit;
    Pawn->bPawnActor = 1;
    // The last argument makes this a test move. It does put the pawn at 150, beyond the radius of
    // 100, but without asking the script.
    EXPECT_TRUE(Scene.Level->MoveActor(Pawn, FVector(150, 0, 0), Pawn->Rotation, Hit, 1));
    EXPECT_EQ(Pawn->Location.X, 150.0f);
    // With the bit cleared, even a real move back from 150 to 0 crosses the edge unasked. The
    // empty event list at the end covers both moves.
    Pawn->bPawnActor = 0;
    EXPECT_TRUE(Scene.Level->MoveActor(Pawn, FVector(-150, 0, 0), Pawn->Rotation, Hit));
    EXPECT_EQ(Pawn->Location.X, 0.0f);
    EXPECT_EQ(GMoveEvents, FEvents{});
}

// Water (zone 2) above the floor's zone, its surface at z = 0.
FBspRoom WaterRoom()
{
    // Each entry is a low corner, a high corner and a zone number; the world itself stays that of
    // BoxRoom.
    return {BoxRoom().World, {{{-256, -256, -128}, {256, 256, 0}, 1}, {{-256, -256, 0}, {256, 256, 128}, 2}}};
}

FRESH_ENGINE_TEST(LevelPlacement, ThePlayerPawnKeepsItsChestZoneWhereOtherPawnsKeepTheirHead)
{
    FMoveScene Scene(WaterRoom());
    auto* Water = static_cast<AZoneInfo*>(
        Scene.Builder.Object(Scene.Recording(AZoneInfo::StaticClass(), "RecZone"), "Water", false));
    // Only zone 2 gets a zone actor here. Places in zone 1 answer with Scene.Info, as the later
    // checks expect.
    Scene.Model->Zones[2].ZoneActor = Water;
    auto* Player = Scene.Place<AZETH_PlayerPawn>(Scene.Recording(AZETH_PlayerPawn::StaticClass(), "RecPlayer"),
                                                 "Player", FVector(0, 0, -50));
    auto* Pawn = Scene.Place<APawn>(Scene.PawnClass, "Pawn", FVector(100, 0, -50));
    Player->StandCollisionHeight = 40.0f;
    Player->ChestHeight = 0.5f;
    Pawn->EyeHeight = 30.0f;
    // Fills the regions for the starting place: the chest is at -50 + 40 * 0.5 = -30 and the eyes
    // are at -50 + 30 = -20, both in zone 1. Events sent by this are cleared, so that only the
    // crossing is compared.
    Scene.Level->UpdateActorZone(Player, 1, 0);
    Scene.Level->UpdateActorZone(Pawn, 1, 0);
    GMoveEvents.clear();

    // Up 35: the player's chest (20 above it) and the pawn's eyes (30 above) are under water.
    FCollisionHit Hit;
    // Both actors rise to z = -15, which puts the chest at 5 and the eyes at 15. Their centres
    // stay below the surface, so Region must not change with them.
    Scene.Level->MoveActor(Player, FVector(0, 0, 35), Player->Rotation, Hit);
    Scene.Level->MoveActor(Pawn, FVector(0, 0, 35), Pawn->Rotation, Hit);
    EXPECT_EQ(GMoveEvents, (FEvents{"Player ChestZoneChange Water", "Pawn HeadZoneChange Water"}));
    EXPECT_EQ(Player->ChestRegion.Zone, Water);
    EXPECT_EQ(Player->HeadRegion.Zone, nullptr) << "the player's head region is not kept";
    EXPECT_EQ(Player->Region.Zone, Scene.Info);

    // Swimming, the chest is measured by the current height: ducked to 20, it is 10 above.
    Player->Physics = PHYS_Swimming;
    // The chest is now at -15 + 20 * 0.5 = -5, back under the surface plane. The standing height
    // of 40 would still give 5, so the result shows which height was used.
    Player->CollisionHeight = 20.0f;
    EXPECT_EQ(Player->GetChestLocation().Z, -5.0f);
    GMoveEvents.clear();
    // The player has not moved since; the update alone must notice that the chest changed zones.
    Scene.Level->UpdateActorZone(Player, 0, 0);
    EXPECT_EQ(GMoveEvents, FEvents{"Player ChestZoneChange Info"});
}
}
