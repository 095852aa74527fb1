// Movers: the key-frame mode 10, the key and editor operations with the level's collision hash
// and moving-brush tracker, and the brush placement operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <utility>

#include "KeyframeSceneSupport.h"
#include "VoMem.h"

namespace
{
// A door of the recording mover class, a box of 16 x 64 x 64, that travels from its base at
// (0, 0, 0) (key 0) toward key 1 at (100, 0, 0) turned 1000 in yaw.
AMover* Door(FKeyframeScene& Scene, const char* Name = "Door")
{
    AMover* Made = Scene.Mover(Scene.MoverClass, Name, FVector(), FVector(8, 32, 32));
    Made->Physics = 10;
    Made->KeyNum = 1;
    Made->MoverGlideType = 0;
    Made->KeyPos[1] = FVector(100, 0, 0);
    Made->KeyRot[1] = FRotator(0, 1000, 0);
    Made->bInterpolating = 1;
    return Made;
}

// One call of mode 10 from PhysAlpha Alpha at Rate.
void Travel(AMover* Mover, float Alpha, float Rate, float DeltaTime)
{
    Mover->PhysAlpha = Alpha;
    Mover->PhysRate = Rate;
    Mover->PhysicsMoverKeys(DeltaTime);
}

// Where the door stands after one call of mode 10 from PhysAlpha Alpha at Rate for DeltaTime.
struct FStep
{
    float Alpha, Rate, DeltaTime;
    uint8_t Glide;
    float X;       // expected Location.X
    int32_t Yaw;   // expected Rotation.Yaw
    float NewAlpha;
};

FRESH_ENGINE_TEST(MoverKeys, GlideTypeOneEasesInAndOut)
{
    const FStep Steps[] = {
        {0.0f, 0.25f, 1.0f, 1, 15.625f, 156, 0.25f},  // s = 0.15625
        {0.0f, 0.5f, 1.0f, 1, 50.0f, 500, 0.5f},      // s = 0.5
        {0.0f, 0.25f, 1.0f, 0, 25.0f, 250, 0.25f},    // linear
        {0.0f, 0.25f, 1.0f, 2, 25.0f, 250, 0.25f},    // any other glide type is linear
        {0.5f, -1.0f, 1.0f, 0, -50.0f, -500, -0.5f},  // a negative rate is not clamped
    };
    for (const FStep& Step : Steps)
    {
        FKeyframeScene Scene;
        AMover* Mover = Door(Scene);
        Mover->MoverGlideType = Step.Glide;
        Travel(Mover, Step.Alpha, Step.Rate, Step.DeltaTime);
        EXPECT_FLOAT_EQ(Mover->Location.X, Step.X) << Step.Glide << " " << Step.Rate;
        EXPECT_EQ(Mover->Rotation.Yaw, Step.Yaw) << Step.Glide << " " << Step.Rate;
        EXPECT_EQ(Mover->PhysAlpha, Step.NewAlpha);
        EXPECT_TRUE(Mover->bInterpolating);
        EXPECT_EQ(GMoveEvents, FEvents{});
    }
}

// 0.9 + 0.5 passes 1: the door ends exactly at its key, stops interpolating, hears one end,
// and the 0.4 s left of the tick go unused.
FRESH_ENGINE_TEST(MoverKeys, PassingTheKeyEndsExactlyThere)
{
    FKeyframeScene Scene;
    AMover* Mover = Door(Scene);
    Mover->MoverGlideType = 1;
    Travel(Mover, 0.9f, 1.0f, 0.5f);
    EXPECT_EQ(Mover->Location.X, 100.0f);
    EXPECT_EQ(Mover->Rotation.Yaw, 1000);
    EXPECT_EQ(Mover->PhysAlpha, 1.0f);
    EXPECT_FALSE(Mover->bInterpolating);
    EXPECT_EQ(GMoveEvents, FEvents{"Door InterpolateEnd"});
}

// A door that may not move keeps its PhysAlpha; one refused at the key itself, whose time
// left never shrinks, gives up after the bound of passes and tries again next tick.
FRESH_ENGINE_TEST(MoverKeys, ARefusedMoveKeepsPhysAlpha)
{
    for (const float Alpha : {0.2f, 1.0f})
    {
        FKeyframeScene Scene;
        AMover* Mover = Door(Scene);
        Mover->bMovable = 0;
        Travel(Mover, Alpha, 1.0f, 0.1f);
        EXPECT_EQ(Mover->PhysAlpha, Alpha);
        EXPECT_EQ(Mover->Location.X, 0.0f);
        EXPECT_TRUE(Mover->bInterpolating);
        EXPECT_EQ(GMoveEvents, FEvents{});
    }
}

FRESH_ENGINE_TEST(MoverKeys, KeyNumbersAboveSevenActAsSeven)
{
    FKeyframeScene Scene;
    AMover* Mover = Door(Scene);
    Mover->KeyNum = 9;
    Mover->KeyPos[7] = FVector(0, 0, 40);
    Travel(Mover, 0.0f, 1.0f, 0.5f);
    EXPECT_FLOAT_EQ(Mover->Location.Z, 20.0f);
    EXPECT_EQ(Mover->KeyNum, 9) << "mode 10 leaves the byte";
}

// The turn from OldRot to the key sums in 32 bits: 0x7FFFFFF0 + 0x20 wraps to -0x7FFFFFF0,
// and the whole of it at s = 1 lands there (as the float nearest it).
FRESH_ENGINE_TEST(MoverKeys, TheKeyTurnWrapsInThirtyTwoBits)
{
    FKeyframeScene Scene;
    AMover* Mover = Door(Scene);
    Mover->KeyRot[1] = FRotator(0, 0x7FFFFFF0, 0);
    Mover->BaseRot = FRotator(0, 0x20, 0);
    Travel(Mover, 0.0f, 2.0f, 1.0f);
    EXPECT_EQ(Mover->Rotation.Yaw, INT32_MIN);
}

// A mover's "EncroachingOn" as a game's script answers it: it turns the mover back toward the
// key it came from (the key move set up again from where it stands) and refuses the step.
void ReturnWhenEncroaching(UObject* Context, FFrame& Stack, void* Result)
{
    RecordMoveEvent(Context, Stack, Result);
    auto* Mover = static_cast<AMover*>(Context);
    Mover->OldPos = Mover->Location;
    Mover->OldRot = Mover->Rotation;
    Mover->PhysAlpha = 0.0f;
    std::swap(Mover->KeyNum, Mover->PrevKeyNum);
    Mover->PhysRate = 1.0f;
    *static_cast<UBOOL*>(Result) = 1;
}

// The door's last step of the tick would crush a crate pinned against the east wall: its script
// sends it back to key 0, and the time left of the tick takes it that way, away from the crate.
FRESH_ENGINE_TEST(MoverKeys, AMoveThatScriptTurnsBackGoesOnTowardTheNewKey)
{
    FKeyframeScene Scene;
    UClass* Returning = Scene.Builder.Class("RecReturningMover", Scene.MoverClass);
    Returning->ClassConstructor = Scene.MoverClass->ClassConstructor;
    Scene.Event1(Returning, "EncroachingOn", ReturnWhenEncroaching, true);
    Scene.Builder.LinkClass(Returning);
    // Half way from key 0 at x = 150 to key 1 at x = 210.
    AMover* Mover = Scene.Mover(Returning, "Door", FVector(180, 0, 0), FVector(20, 64, 64));
    Mover->BasePos = Mover->OldPos = FVector(150, 0, 0);
    Mover->KeyPos[1] = FVector(60, 0, 0);
    Mover->KeyNum = 1;
    Mover->PrevKeyNum = 0;
    Mover->bInterpolating = 1;
    AActor* Crate = Scene.Actor("Crate", FVector(234, 0, -86));
    Travel(Mover, 0.5f, 1.0f, 1.0f);
    EXPECT_EQ(std::count(GMoveEvents.begin(), GMoveEvents.end(), "Door EncroachingOn Crate"), 1) << "asked once";
    EXPECT_EQ(Mover->KeyNum, 0) << "on its way back";
    EXPECT_FLOAT_EQ(Mover->PhysAlpha, 0.5f);
    EXPECT_FLOAT_EQ(Mover->Location.X, 165.0f) << "half way back from where it turned";
    EXPECT_NEAR(Crate->Location.X, 234.0f, 0.01f);
}

FRESH_ENGINE_TEST(MoverKeys, OnlyAMoverMoves)
{
    FKeyframeScene Scene;
    AActor* Actor = Scene.Free(Scene.TravellerClass, "Crate", FVector(1, 2, 3));
    Actor->bInterpolating = 1;
    Actor->PhysRate = 1.0f;
    Actor->PhysicsMoverKeys(0.5f);
    EXPECT_EQ(Actor->PhysAlpha, 0.0f);
    EXPECT_EQ(Actor->Location.X, 1.0f);
}

FRESH_ENGINE_TEST(Mover, PostLoadMarksThePlacementUnsavedAndLinksEachPolygonToItsIndex)
{
    FKeyframeScene Scene;
    AMover* Mover = Door(Scene);
    Mover->Brush->Polys = MakeFixtureObject<UPolys>("DoorPolys");
    Mover->Brush->Polys->Polygons.AddZeroed(3);
    for (int32_t i = 0; i < 3; i++)
        Mover->Brush->Polys->Polygons(i).iSurfLink = 99;
    Mover->PostLoad();
    EXPECT_EQ(Mover->SavedPos.X, -12345.0f);
    EXPECT_EQ(Mover->SavedPos.Z, -12345.0f);
    EXPECT_EQ(Mover->SavedRot.Pitch, 123);
    EXPECT_EQ(Mover->SavedRot.Yaw, 456);
    EXPECT_EQ(Mover->SavedRot.Roll, 789);
    for (int32_t i = 0; i < 3; i++)
        EXPECT_EQ(Mover->Brush->Polys->Polygons(i).iSurfLink, i);
}

// Moved to (130, 5, 0) at key 2 with key 0 at (10, 0, 0) from the base (20, 0, 0): key 2 is
// kept relative to the base plus key 0, and the door stands at the base plus key 2. At key 0
// the base follows the door instead.
FRESH_ENGINE_TEST(Mover, EditorMovedStoresTheKeyOrTheBase)
{
    FKeyframeScene Scene;
    AMover* Mover = Door(Scene);
    Mover->BasePos = FVector(20, 0, 0);
    Mover->KeyPos[0] = FVector(10, 0, 0);
    Mover->KeyRot[0] = FRotator(0, 100, 0);
    Mover->KeyNum = 2;
    Mover->Location = FVector(130, 5, 0);
    Mover->Rotation = FRotator(0, 700, 0);
    Mover->EditorMoved();
    EXPECT_EQ(Mover->KeyPos[2].X, 100.0f);
    EXPECT_EQ(Mover->KeyPos[2].Y, 5.0f);
    EXPECT_EQ(Mover->KeyRot[2].Yaw, 600);
    EXPECT_EQ(Mover->OldPos.X, 100.0f);
    EXPECT_EQ(Mover->OldRot.Yaw, 600);
    EXPECT_EQ(Mover->Location.X, 120.0f) << "the base plus key 2, without key 0";
    EXPECT_EQ(Mover->Rotation.Yaw, 700) << "left";

    Mover->KeyNum = 0;
    Mover->OldPos = FVector(10, 0, 0);
    Mover->OldRot = FRotator(0, 100, 0);
    Mover->Location = FVector(50, 0, 0);
    Mover->Rotation = FRotator(0, 300, 0);
    Mover->EditorMoved();
    EXPECT_EQ(Mover->BasePos.X, 40.0f);
    EXPECT_EQ(Mover->BaseRot.Yaw, 200);
    EXPECT_EQ(Mover->Location.X, 50.0f);
}

// An edit takes the base from where the door stands less the offsets it left from, then puts
// it at its key (KeyNum 12 becomes 7).
FRESH_ENGINE_TEST(Mover, PostEditChangePlacesTheMoverAtItsKey)
{
    FKeyframeScene Scene;
    AMover* Mover = Door(Scene);
    Mover->KeyNum = 12;
    Mover->KeyPos[7] = FVector(0, 30, 0);
    Mover->KeyRot[7] = FRotator(10, 0, 0);
    Mover->OldPos = FVector(5, 0, 0);
    Mover->OldRot = FRotator(0, 0, 4);
    Mover->Location = FVector(105, 0, 0);
    Mover->Rotation = FRotator(0, 0, 14);
    Mover->PostEditChange();
    EXPECT_EQ(Mover->KeyNum, 7);
    EXPECT_EQ(Mover->BasePos.X, 100.0f);
    EXPECT_EQ(Mover->BaseRot.Roll, 10);
    EXPECT_EQ(Mover->OldPos.Y, 30.0f);
    EXPECT_EQ(Mover->Location.X, 100.0f);
    EXPECT_EQ(Mover->Location.Y, 30.0f);
    EXPECT_EQ(Mover->Rotation.Pitch, 10);
    EXPECT_EQ(Mover->Rotation.Roll, 10);
}

// Whether the level's hash finds the door at a place.
bool HashFinds(FKeyframeScene& Scene, AMover* Mover, const FVector& Place)
{
    FMemoryMark Mark(GMem);
    const FCollisionHit* Hits = Scene.Level->Hash->PointQuery(GMem, Place, FVector(1, 1, 1), 0);
    bool bFound = false;
    for (; Hits; Hits = Hits->Next)
        bFound |= Hits->Actor == Mover;
    Mark.Pop();
    return bFound;
}

FRESH_ENGINE_TEST(Mover, ReturnToCurrentKeyRehashesAndAsksTheTrackerToReinsert)
{
    FKeyframeScene Scene;
    AMover* Mover = Door(Scene);
    Mover->BasePos = FVector(-100, 0, 0);
    Mover->SavedPos = FVector(1, 2, 3);
    Mover->SavedRot = FRotator(4, 5, 6);
    ASSERT_TRUE(HashFinds(Scene, Mover, FVector()));
    Mover->ReturnToCurrentKey();
    EXPECT_EQ(Mover->Location.X, 0.0f);
    EXPECT_EQ(Mover->Rotation.Yaw, 1000);
    EXPECT_EQ(Mover->SavedPos.X, 0.0f);
    EXPECT_EQ(Mover->SavedRot.Roll, 0);
    EXPECT_EQ(GMoveEvents, FEvents{"Tracker Update Door"});

    Mover->BasePos = FVector(150, 0, 0);
    Mover->ReturnToCurrentKey();
    EXPECT_TRUE(HashFinds(Scene, Mover, FVector(250, 0, 0)));
    EXPECT_FALSE(HashFinds(Scene, Mover, FVector()));
}

// Raytrace key 255 only takes the door out of the BSP; another key places it (9 as 7) and
// hands it to the tracker, keeping the saved pair. The brush key has no 255 case.
FRESH_ENGINE_TEST(Mover, RaytraceKeysPlaceTheMoverForTheTracker)
{
    FKeyframeScene Scene;
    AMover* Mover = Door(Scene);
    Mover->KeyPos[7] = FVector(0, 0, 50);
    Mover->SavedPos = FVector(1, 2, 3);
    Mover->WorldRaytraceKey = 255;
    Mover->MoveToWorldRaytraceKey();
    EXPECT_EQ(Mover->Location.Z, 0.0f);
    EXPECT_EQ(GMoveEvents, FEvents{"Tracker Remove Door"});

    GMoveEvents.clear();
    Mover->WorldRaytraceKey = 9;
    Mover->MoveToWorldRaytraceKey();
    EXPECT_EQ(Mover->WorldRaytraceKey, 7);
    EXPECT_EQ(Mover->Location.Z, 50.0f);
    EXPECT_EQ(Mover->Location.X, 0.0f);
    EXPECT_EQ(Mover->SavedPos.Y, 2.0f);
    EXPECT_EQ(GMoveEvents, FEvents{"Tracker Update Door"});

    GMoveEvents.clear();
    Mover->BrushRaytraceKey = 255;
    Mover->MoveToBrushRaytraceKey();
    EXPECT_EQ(Mover->BrushRaytraceKey, 7);
    EXPECT_EQ(Mover->Location.Z, 50.0f);
    EXPECT_EQ(GMoveEvents, FEvents{"Tracker Update Door"});
}

FRESH_ENGINE_TEST(Mover, ClearAndRememberTheSavedAndBasePlacement)
{
    FKeyframeScene Scene;
    AMover* Mover = Door(Scene);
    Mover->SavedPos = FVector(1, 2, 3);
    Mover->SavedRot = FRotator(4, 5, 6);
    Mover->ClearSavedKeyState();
    EXPECT_EQ(Mover->SavedPos.Z, 0.0f);
    EXPECT_EQ(Mover->SavedRot.Yaw, 0);
    Mover->Location = FVector(8, 9, 10);
    Mover->Rotation = FRotator(11, 12, 13);
    Mover->RememberBasePosition();
    EXPECT_EQ(Mover->BasePos.Y, 9.0f);
    EXPECT_EQ(Mover->BaseRot.Roll, 13);
}

FRESH_ENGINE_TEST(Brush, ResetPlacementGivesTheUnitFrame)
{
    FKeyframeScene Scene;
    AMover* Mover = Door(Scene);
    Mover->Location = FVector(5, 6, 7);
    Mover->Rotation = FRotator(100, 200, 300);
    Mover->PrePivot = FVector(1, 1, 1);
    Mover->MainScale = FScale(FVector(2, 2, 2), 0.3f, 1);
    Mover->PostScale = FScale(FVector(3, 1, 1), 0.0f, 0);
    Mover->ResetBrushPlacement();
    EXPECT_EQ(Mover->MainScale.ShearAxis, 5);
    const FCoords Frame = Mover->WorldToLocalCoords();
    const FCoords& Unit = GMath.UnitCoords;
    for (const auto Axis : {&FCoords::Origin, &FCoords::XAxis, &FCoords::YAxis, &FCoords::ZAxis})
    {
        EXPECT_EQ((Frame.*Axis).X, (Unit.*Axis).X);
        EXPECT_EQ((Frame.*Axis).Y, (Unit.*Axis).Y);
        EXPECT_EQ((Frame.*Axis).Z, (Unit.*Axis).Z);
    }
}

FRESH_ENGINE_TEST(Brush, CopyPlacementLeavesPostPivotAndTempScale)
{
    FKeyframeScene Scene;
    AMover* Mover = Door(Scene);
    AMover* Other = Door(Scene, "Other");
    Other->Location = FVector(5, 6, 7);
    Other->Rotation = FRotator(100, 200, 300);
    Other->PrePivot = FVector(1, 2, 3);
    Other->MainScale = FScale(FVector(2, 2, 2), 0.0f, 0);
    Other->PostScale = FScale(FVector(3, 1, 1), 0.0f, 0);
    Other->PostPivot = FVector(9, 9, 9);
    Other->TempScale = FScale(FVector(4, 4, 4), 0.0f, 0);
    // The bounds come from the brush's polygons.
    Mover->Brush->Polys = MakeFixtureObject<UPolys>("DoorPolys");
    FPoly& Poly = Mover->Brush->Polys->Polygons(Mover->Brush->Polys->Polygons.AddZeroed(1));
    Poly.NumVertices = 3;
    Poly.Vertices[1] = FVector(4, 0, 0);
    Poly.Vertices[2] = FVector(0, 8, 0);
    Mover->CopyBrushPlacement(Other);
    EXPECT_EQ(Mover->Location.Z, 7.0f);
    EXPECT_EQ(Mover->Rotation.Roll, 300);
    EXPECT_EQ(Mover->PrePivot.Y, 2.0f);
    EXPECT_EQ(Mover->MainScale.Scale.X, 2.0f);
    EXPECT_EQ(Mover->PostScale.Scale.X, 3.0f);
    EXPECT_EQ(Mover->PostPivot.X, 0.0f);
    EXPECT_EQ(Mover->TempScale.Scale.X, 0.0f);
    EXPECT_EQ(Mover->Brush->BoundingBox.Max.Y, 8.0f);
}

FRESH_ENGINE_TEST(Brush, PlacementNeedsBrushModels)
{
    FKeyframeScene Scene;
    AMover* Mover = Door(Scene);
    AMover* Other = Door(Scene, "Other");
    UModel* Model = Other->Brush;
    Other->Brush = nullptr;
    EXPECT_NE(FatalErrorOf([&] { Mover->CopyBrushPlacement(Other); }).find("Assertion failed: Other->Brush"),
              std::string::npos);
    EXPECT_NE(FatalErrorOf([&] { Mover->CopyBrushPlacement(nullptr); }).find("Assertion failed: Other "),
              std::string::npos);
    EXPECT_NE(FatalErrorOf([&] { Other->CopyBrushPlacement(Mover); }).find("Assertion failed: Brush "),
              std::string::npos);
    EXPECT_NE(FatalErrorOf([&] { Other->ResetBrushPlacement(); }).find("Assertion failed: Brush "),
              std::string::npos);
    Other->Brush = Model;
}
}
