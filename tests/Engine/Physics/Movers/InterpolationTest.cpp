// Modes 8 and 9: actors carried along chains of interpolation points, with the points' events,
// the blends of their rate, game speed, flash and field of view, and the bound on one call.
#include <gtest/gtest.h>

#include "KeyframeSceneSupport.h"
#include "VoMem.h"

namespace
{
using FPoints = std::vector<AInterpolationPoint*>;
using FPathPoints = std::vector<AZETH_InterpolationPoint*>;

// Both modes where a case holds for both: the routine and the point class it follows.
struct FMode
{
    const char* Name;
    void (AActor::*Routine)(float);
    UClass* FKeyframeScene::*Points;
};
const FMode MODES[] = {{"mode 8", &AActor::PhysicsInterpolating, &FKeyframeScene::PointClass},
                       {"mode 9", &AActor::PhysicsPathInterpolating, &FKeyframeScene::PathPointClass}};

template<class TPoint> void LinkBothWays(AActor* From, AActor* To)
{
    static_cast<TPoint*>(From)->Next = static_cast<TPoint*>(To);
    static_cast<TPoint*>(To)->Prev = static_cast<TPoint*>(From);
}

// Three points along X at 0, 100 and 300 (of the mode's point class, or of Class), and their
// traveller "Mover" on the segment that begins at point Start (none for -1).
struct FLine
{
    bool bPath;
    std::vector<AActor*> Points;
    AActor* Mover;

    FLine(FKeyframeScene& Scene, const FMode& Mode, float Alpha, float Rate, int32_t Start = 0,
          UClass* Class = nullptr)
        : bPath(Mode.Routine == &AActor::PhysicsPathInterpolating)
    {
        Class = Class ? Class : Scene.*Mode.Points;
        const std::vector<FVector> Places = {{0, 0, 0}, {100, 0, 0}, {300, 0, 0}};
        if (bPath)
            for (AActor* Point : Scene.Chain<AZETH_InterpolationPoint>(Class, Places))
                Points.push_back(Point);
        else
            for (AActor* Point : Scene.Chain<AInterpolationPoint>(Class, Places))
                Points.push_back(Point);
        Mover = Scene.Traveller(Scene.TravellerClass, Start < 0 ? nullptr : Points[Start], Alpha, Rate);
    }

    // The second point leads back to the first both ways: the chain never ends.
    void CloseRing()
    {
        if (bPath)
            LinkBothWays<AZETH_InterpolationPoint>(Points[1], Points[0]);
        else
            LinkBothWays<AInterpolationPoint>(Points[1], Points[0]);
    }
};

FRESH_ENGINE_TEST(Interpolation, NoRateMeansNoMoveEvenWhileInterpolating)
{
    for (const FMode& Mode : MODES)
    {
        FKeyframeScene Scene;
        FLine Line(Scene, Mode, 0.5f, 0.0f);
        Line.Mover->Location = FVector(7, 7, 7);
        (Line.Mover->*Mode.Routine)(0.1f);
        EXPECT_EQ(Line.Mover->PhysAlpha, 0.5f) << Mode.Name;
        EXPECT_EQ(Line.Mover->Location.X, 7.0f) << Mode.Name;
    }
}

// 0.9 + 0.2 ends the segment A-B: the events, Target B, and the 0.1 s left carries the actor a
// tenth along B-C in the same call.
FRESH_ENGINE_TEST(Interpolation, TimeLeftAtASegmentEndIsSpentOnTheNext)
{
    for (const FMode& Mode : MODES)
    {
        FKeyframeScene Scene;
        FLine Line(Scene, Mode, 0.9f, 1.0f);
        (Line.Mover->*Mode.Routine)(0.2f);
        EXPECT_EQ(GMoveEvents, (FEvents{"A InterpolateEnd Mover", "Mover InterpolateEnd A"})) << Mode.Name;
        EXPECT_EQ(Line.Mover->Target, Line.Points[1]) << Mode.Name;
        EXPECT_NEAR(Line.Mover->PhysAlpha, 0.1f, 1e-5f) << Mode.Name;
        EXPECT_NEAR(Line.Mover->Location.X, 120.0f, 1e-3f) << Mode.Name;
    }
}

// Backward past 0 at A: A's events, Target None (A has no Prev), then the actor hears the end
// with None. An actor without Target hears only that last event.
FRESH_ENGINE_TEST(Interpolation, GoingBackPastTheStartEndsWithAnEventOfNone)
{
    for (const FMode& Mode : MODES)
    {
        for (const int32_t Start : {0, -1})
        {
            FKeyframeScene Scene;
            FLine Line(Scene, Mode, 0.1f, -1.0f, Start);
            (Line.Mover->*Mode.Routine)(0.2f);
            const FEvents Expected = Start == 0 ? FEvents{"A InterpolateEnd Mover", "Mover InterpolateEnd A",
                                                          "Mover InterpolateEnd"}
                                                : FEvents{"Mover InterpolateEnd"};
            EXPECT_EQ(GMoveEvents, Expected) << Mode.Name << " " << Start;
            EXPECT_EQ(Line.Mover->Target, nullptr);
            EXPECT_NEAR(Line.Mover->PhysAlpha, 0.9f, 1e-5f) << "the 0.1 s left, with no segment";
        }
    }
}

// A forward actor without a point keeps its place and hears nothing while PhysAlpha cycles.
FRESH_ENGINE_TEST(Interpolation, AnActorWithoutAPointCyclesInPlaceInSilence)
{
    for (const FMode& Mode : MODES)
    {
        FKeyframeScene Scene;
        AActor* Mover = Scene.Traveller(Scene.TravellerClass, nullptr, 0.5f, 2.0f);
        Mover->Location = FVector(5, 5, 5);
        (Mover->*Mode.Routine)(1.0f);
        EXPECT_EQ(GMoveEvents, FEvents{});
        EXPECT_EQ(Mover->Location.X, 5.0f) << Mode.Name;
        EXPECT_NEAR(Mover->PhysAlpha, 0.5f, 1e-5f) << "two segment ends, then half a segment";
    }
}

FRESH_ENGINE_TEST(Interpolation, SkippedPointsArePassedOver)
{
    FKeyframeScene Scene;
    const FPoints Points = Scene.Chain<AInterpolationPoint>(Scene.PointClass, {{0, 0, 0}, {50, 0, 0}, {100, 0, 0}});
    Points[1]->bSkipPoint = 1;
    AActor* Mover = Scene.Traveller(Scene.TravellerClass, Points[0], 0.95f, 1.0f);
    Mover->PhysicsInterpolating(0.1f);
    EXPECT_EQ(Mover->Target, Points[2]);
    EXPECT_EQ(GMoveEvents, (FEvents{"A InterpolateEnd Mover", "Mover InterpolateEnd A"}));
}

// Four points P, T, N, Q with P off the line: on T-N the four-point blend holds, at alpha 0
// with the weights 0.5625, 1, 0.5625 and 0, so the actor is pulled toward P.
FRESH_ENGINE_TEST(Interpolation, InnerSegmentsBlendFourPoints)
{
    FKeyframeScene Scene;
    const std::vector<FVector> Places = {{0, 80, 0}, {100, 0, 0}, {200, 0, 0}, {300, 0, 0}};
    const std::vector<FRotator> Turns = {{0, 1000, 0}, {0, 2000, 0}, {0, 3000, 0}, {0, 4000, 0}};
    const FPoints Points = Scene.Chain<AInterpolationPoint>(Scene.PointClass, Places, Turns);
    // Rate modifiers of 0 hold alpha at 0.
    Points[1]->RateModifier = Points[2]->RateModifier = 0.0f;
    AActor* Mover = Scene.Traveller(Scene.TravellerClass, Points[1], 0.0f, 1.0f);
    Mover->PhysicsInterpolating(0.1f);
    const float Scale = 1.0f / 2.125f;
    EXPECT_FLOAT_EQ(Mover->Location.X, (0.5625f * 0 + 100 + 0.5625f * 200) * Scale);
    EXPECT_FLOAT_EQ(Mover->Location.Y, 0.5625f * 80 * Scale);
    // trunc(Scale x (2000 + trunc(562.5) + trunc(1687.5) + 0)) = trunc(1999.53)
    EXPECT_EQ(Mover->Rotation.Yaw, 1999);
    EXPECT_EQ(Mover->PhysAlpha, 0.0f);
}

// The first segment (A has no Prev) and the last (C has no Next) blend two points straight.
FRESH_ENGINE_TEST(Interpolation, EndSegmentsBlendTwoPointsStraight)
{
    for (const int32_t Start : {0, 1})
    {
        FKeyframeScene Scene;
        const FPoints Points = Scene.Chain<AInterpolationPoint>(
            Scene.PointClass, {{0, 0, 0}, {100, 0, 0}, {300, 0, 40}}, {{0, 0, 0}, {0, 1000, 0}, {0, 3001, 0}});
        AActor* Mover = Scene.Traveller(Scene.TravellerClass, Points[Start], 0.0f, 1.0f);
        Mover->PhysicsInterpolating(0.25f);
        const FVector& From = Points[Start]->Location;
        const FVector& To = Points[Start + 1]->Location;
        EXPECT_FLOAT_EQ(Mover->Location.X, 0.75f * From.X + 0.25f * To.X) << Start;
        EXPECT_FLOAT_EQ(Mover->Location.Z, 0.75f * From.Z + 0.25f * To.Z) << Start;
        EXPECT_EQ(Mover->Rotation.Yaw, Start == 0 ? 250 : 750 + 750) << Start;
    }
}

// Mode 9 turns by the spherical blend from T's rotation toward N's; mode 8 by weighted angles.
FRESH_ENGINE_TEST(Interpolation, PathInterpolationTurnsBySphericalBlend)
{
    FKeyframeScene Scene;
    const std::vector<FVector> Places = {{0, 0, 0}, {100, 0, 0}, {200, 0, 0}, {300, 0, 0}};
    const std::vector<FRotator> Turns = {{0, 0, 0}, {0, 0, 0}, {0, 16384, 0}, {0, 16384, 0}};
    const FPathPoints Points = Scene.Chain<AZETH_InterpolationPoint>(Scene.PathPointClass, Places, Turns);
    AActor* Mover = Scene.Traveller(Scene.TravellerClass, Points[1], 0.0f, 1.0f);
    Mover->PhysicsPathInterpolating(0.5f);
    EXPECT_NEAR(Mover->Rotation.Yaw, 8192, 2);
    EXPECT_NEAR(Mover->Location.X, 150.0f, 1e-3f) << "symmetric neighbours: halfway";
}

// The point's handler clears the traveller's Target: mode 8 still tells the actor (of None)
// and walks on from the point; mode 9 tells it nothing and leaves it without a Target.
FRESH_ENGINE_TEST(Interpolation, APointHandlerThatClearsTargetStopsOnlyMode9)
{
    for (const FMode& Mode : MODES)
    {
        FKeyframeScene Scene;
        UClass* Clearing = Scene.Hearing(Scene.*Mode.Points, "ClearingPoint", RecordAndClearTarget);
        FLine Line(Scene, Mode, 0.95f, 1.0f, 0, Clearing);
        (Line.Mover->*Mode.Routine)(0.1f);
        if (Mode.Routine == &AActor::PhysicsInterpolating)
        {
            EXPECT_EQ(GMoveEvents, (FEvents{"A InterpolateEnd Mover", "Mover InterpolateEnd"}));
            EXPECT_EQ(Line.Mover->Target, Line.Points[1]);
        }
        else
        {
            EXPECT_EQ(GMoveEvents, FEvents{"A InterpolateEnd Mover"});
            EXPECT_EQ(Line.Mover->Target, nullptr);
        }
    }
}

// A package may link a point to an actor of another class: the link counts as none, so the
// segment has no blends and no move, and no field of a point is read from the smaller actor.
FRESH_ENGINE_TEST(Interpolation, ALinkToAnActorThatIsNoPointCountsAsNone)
{
    FKeyframeScene Scene;
    const FPoints Points = Scene.Chain<AInterpolationPoint>(Scene.PointClass, {{0, 0, 0}, {100, 0, 0}});
    AActor* Crate = Scene.Free(Scene.TravellerClass, "Crate", FVector(50, 50, 50));
    Points[0]->Next = reinterpret_cast<AInterpolationPoint*>(Crate);
    AActor* Mover = Scene.Traveller(Scene.TravellerClass, Points[0], 0.0f, 1.0f);
    Scene.Info->TimeDilation = 3.0f;
    Mover->PhysicsInterpolating(0.5f);
    EXPECT_EQ(Mover->Location.X, 0.0f);
    EXPECT_EQ(Mover->PhysAlpha, 0.5f);
    EXPECT_EQ(Scene.Info->TimeDilation, 3.0f) << "no blends";
}

// A point's event destroys the traveller, which the level unhashes: it takes no further step,
// which would hash it again, though time is left for the next segment.
FRESH_ENGINE_TEST(Interpolation, ATravellerThatAPointDestroysStops)
{
    FKeyframeScene Scene;
    UClass* Destroying = Scene.Hearing(Scene.PointClass, "DestroyingPoint", RecordAndDestroyOther);
    const FPoints Points = Scene.Chain<AInterpolationPoint>(Destroying, {{0, 0, 0}, {100, 0, 0}, {200, 0, 0}});
    AActor* Mover = Scene.Actor("Mover", FVector());
    Mover->Target = Points[0];
    Mover->PhysAlpha = 0.9f;
    Mover->PhysRate = 1.0f;
    Mover->bInterpolating = 1;
    Mover->PhysicsInterpolating(0.2f);
    EXPECT_TRUE(Mover->bDeleteMe);
    EXPECT_EQ(Mover->Location.X, 100.0f);
    FMemoryMark Mark(GMem);
    for (const FCollisionHit* Hit = Scene.Level->Hash->PointQuery(GMem, Mover->Location, FVector(1, 1, 1), 0); Hit;
         Hit = Hit->Next)
        EXPECT_NE(Hit->Actor, Mover);
    Mark.Pop();
}

FRESH_ENGINE_TEST(Interpolation, ARefusedMoveKeepsTheLocationWhileAlphaAdvances)
{
    for (const FMode& Mode : MODES)
    {
        FKeyframeScene Scene;
        FLine Line(Scene, Mode, 0.0f, 1.0f);
        Line.Mover->bMovable = 0;
        (Line.Mover->*Mode.Routine)(0.5f);
        EXPECT_EQ(Line.Mover->Location.X, 0.0f) << Mode.Name;
        EXPECT_EQ(Line.Mover->PhysAlpha, 0.5f) << Mode.Name;
    }
}

// A class's default object is raw memory laid out as a pawn.
[[gnu::no_sanitize("vptr")]] void SetDefaultFovAngle(UClass* PawnClass, float FovAngle)
{
    reinterpret_cast<APawn*>(PawnClass->GetDefaultObject())->FovAngle = FovAngle;
}

// Blends take the alpha at the start of the pass: a quarter along from T to N.
FRESH_ENGINE_TEST(Interpolation, APlayerTakesThePointsGameSpeedFlashAndFieldOfView)
{
    FKeyframeScene Scene;
    SetDefaultFovAngle(Scene.PlayerClass, 90.0f);
    const FPoints Points = Scene.Chain<AInterpolationPoint>(Scene.PointClass, {{0, 0, 0}, {100, 0, 0}},
                                                            {{0, 0, 0}, {0, 400, 0}});
    Points[1]->GameSpeedModifier = 2.0f;
    Points[1]->ScreenFlashScale = 1.0f;
    Points[1]->ScreenFlashFog = FVector(1.0f, 0.5f, 0.0f);
    Points[1]->FovModifier = 0.5f;
    Points[0]->RateModifier = Points[1]->RateModifier = 0.5f;
    auto* Player = static_cast<APlayerPawn*>(Scene.Traveller(Scene.PlayerClass, Points[0], 0.25f, 0.5f));
    Player->FovAngle = 10.0f;
    Player->PhysicsInterpolating(1.0f);
    EXPECT_FLOAT_EQ(Scene.Info->TimeDilation, 1.25f);
    EXPECT_FLOAT_EQ(Player->DesiredFlashScale, 0.25f);
    EXPECT_FLOAT_EQ(Player->FlashScale.Y, 0.25f);
    EXPECT_FLOAT_EQ(Player->DesiredFlashFog.X, 0.25f);
    EXPECT_FLOAT_EQ(Player->FlashFog.Y, 0.125f);
    EXPECT_FLOAT_EQ(Player->FovAngle, 0.875f * 90.0f) << "a factor on the class default";
    EXPECT_FLOAT_EQ(Player->PhysAlpha, 0.5f) << "rate factor 0.5";
    EXPECT_EQ(Player->ViewRotation.Yaw, Player->Rotation.Yaw);
    EXPECT_EQ(Player->Rotation.Yaw, 200);
}

// Two points that name each other on both sides and a rate so large that the time left at a
// segment end never shrinks: the call ends after its bound of passes.
FRESH_ENGINE_TEST(Interpolation, AHugeRateStopsAfterTheBoundOfPasses)
{
    for (const FMode& Mode : MODES)
    {
        FKeyframeScene Scene;
        FLine Line(Scene, Mode, 0.0f, 1e30f);
        Line.CloseRing();
        (Line.Mover->*Mode.Routine)(1.0f);
        EXPECT_EQ(GMoveEvents.size(), 2000u) << Mode.Name << ": two events a pass, 1,000 passes";
    }
}
}
