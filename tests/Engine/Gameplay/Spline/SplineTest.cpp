// The cinematic path evaluator: the segment a time falls in and the fraction covered, the
// curve and the eased timing (against tests/tools/spline_oracle.py, a float32 model), the
// focus rules with their fallbacks, the blend toward the next point's view, the roll, and the
// native GetSplineData run from hand-assembled argument code.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "FixtureActorSupport.h"
#include "ScriptAssembler.h"
#include "ToolSupport.h"
#include "VoEngineNatives.h"
#include "VoGameplayClasses.h"
#include "VoLevel.h"
#include "Y3DEngineFrames.h"

namespace
{
// One point of a test path; the path runs along the list, and the last point links back to
// LoopTo when that is not -1.
struct FPointSpec
{
    FVector Location;
    float Duration = 1.0f;
    float Pause = 0.0f;
    uint8_t Interpolation = 1;
    FVector Tangent = FVector();
    float Speed = 0.0f;
    float AveSpeed = 0.0f;
    float Length = 0.0f;
    float ExtraDuration = 0.0f;
};

// A level whose actor list holds the points and the actors they look at.
struct FSplineScene
{
    ULevel* Level = MakeFixtureObject<ULevel>("SplineLevel");
    std::vector<AZETH_Spline*> Points;

    AZETH_Spline* Path(const std::vector<FPointSpec>& Specs, int32_t LoopTo = -1)
    {
        Points.clear();
        for (const FPointSpec& Spec : Specs)
        {
            auto* Point = Place<AZETH_Spline>(Spec.Location);
            Point->Duration = Spec.Duration;
            Point->Pause = Spec.Pause;
            Point->Interpolation = Spec.Interpolation;
            Point->Tangent = Spec.Tangent;
            Point->Speed = Spec.Speed;
            Point->AveSpeed = Spec.AveSpeed;
            Point->Length = Spec.Length;
            Point->ExtraDuration = Spec.ExtraDuration;
            if (!Points.empty())
                Points.back()->Next = Point;
            Points.push_back(Point);
        }
        if (LoopTo >= 0)
            Points.back()->Next = Points[LoopTo];
        return Points[0];
    }

    template<class T> T* Place(const FVector& Location, FName Tag = NAME_None)
    {
        const std::string Name = "Placed" + std::to_string(Level->Actors.Num());
        T* Actor = MakeFixtureObject<T>(Name.c_str());
        Actor->Location = Location;
        Actor->Tag = Tag;
        Actor->XLevel = Level;
        Level->Actors.AddItem(Actor);
        return Actor;
    }

    int32_t IndexOf(const AZETH_Spline* Point) const
    {
        for (size_t i = 0; i < Points.size(); i++)
            if (Points[i] == Point)
                return static_cast<int32_t>(i);
        return -1;
    }
};

std::vector<float> Components(const FVector& V)
{
    return {V.X, V.Y, V.Z};
}
std::vector<int32_t> Components(const FRotator& R)
{
    return {R.Pitch, R.Yaw, R.Roll};
}

const std::vector<FPointSpec> LINE3 = {{FVector(0, 0, 0)}, {FVector(100, 0, 0), 2.0f, 0.5f}, {FVector(200, 0, 0)}};
}

// Where a time falls on the path: each case gives the path, the time, and the segment, alpha,
// finished flag and position expected.
FRESH_ENGINE_TEST(GameplaySpline, TheTimeFindsItsSegmentAndFraction)
{
    FSplineScene Scene;
    struct FCase
    {
        const char* Name;
        std::vector<FPointSpec> Points;
        int32_t LoopTo;
        float Time;
        int32_t Segment;
        float Alpha;
        bool bFinished;
        FVector Position;
    };
    const std::vector<FPointSpec> Loop3 = {{FVector(0, 0, 0)}, {FVector(100, 0, 0)}, {FVector(100, 100, 0)}};
    const FCase Cases[] = {
        {"a single point", {{FVector(10, 20, 30)}}, -1, 0.5f, 0, 0.0f, true, FVector(10, 20, 30)},
        {"a time of 0 or less", LINE3, -1, -1.0f, 0, 0.0f, false, FVector(0, 0, 0)},
        {"the first segment", LINE3, -1, 0.25f, 0, 0.25f, false, FVector(25, 0, 0)},
        {"inside the pause of the second point", LINE3, -1, 1.3f, 1, 0.0f, false, FVector(100, 0, 0)},
        {"after the pause", LINE3, -1, 2.25f, 1, 0.5f, false, FVector(150, 0, 0)},
        {"beyond the end", LINE3, -1, 10.0f, 2, 0.0f, true, FVector(200, 0, 0)},
        {"round a loop past the first point", Loop3, 0, 3.25f, 0, 0.25f, true, FVector(25, 0, 0)},
        {"a loop into a later point does not pass the first", Loop3, 1, 3.25f, 1, 0.25f, false,
         FVector(100, 25, 0)},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        AZETH_Spline* First = Scene.Path(Case.Points, Case.LoopTo);
        const FSplineSample Sample = First->Evaluate(Case.Time);
        EXPECT_EQ(Scene.IndexOf(Sample.Segment), Case.Segment);
        EXPECT_EQ(Sample.Alpha, Case.Alpha);
        EXPECT_EQ(Sample.bFinished, Case.bFinished);
        EXPECT_EQ(Components(Sample.Position), Components(Case.Position));
    }
}

// Loops that do not lower the time end the walk after one round: finished, alpha 0, the point
// where the walk stood. Each would never end if walked as the time asks.
FRESH_ENGINE_TEST(GameplaySpline, ALoopThatKeepsTheTimeEndsTheWalk)
{
    FSplineScene Scene;
    struct FCase
    {
        const char* Name;
        float Duration;
        int32_t LoopTo;
        float Time;
    };
    for (const FCase& Case : {FCase{"durations of 0", 0.0f, 0, 5.0f}, FCase{"negative durations", -1.0f, 0, 5.0f},
                              FCase{"a time that a duration does not change", 1.0f, 0, 1e30f},
                              FCase{"durations of 0 on a loop into a later point", 0.0f, 1, 5.0f}})
    {
        SCOPED_TRACE(Case.Name);
        std::vector<FPointSpec> Specs = {{FVector(0, 0, 0)}, {FVector(100, 0, 0)}, {FVector(100, 100, 0)}};
        for (FPointSpec& Spec : Specs)
            Spec.Duration = Case.Duration;
        AZETH_Spline* First = Scene.Path(Specs, Case.LoopTo);
        const FSplineSample Sample = First->Evaluate(Case.Time);
        ASSERT_NE(Scene.IndexOf(Sample.Segment), -1);
        EXPECT_TRUE(Sample.bFinished);
        EXPECT_EQ(Sample.Alpha, 0.0f);
        EXPECT_EQ(Components(Sample.Position), Components(Sample.Segment->Location));
    }
}

// The timing within a segment: linear when AveSpeed is 0 or the point's Speed, or when the
// segment has no Length (the eased form would divide by it); eased otherwise, held to [0, 1].
FRESH_ENGINE_TEST(GameplaySpline, LinearTimingUnlessEased)
{
    FSplineScene Scene;
    struct FCase
    {
        const char* Name;
        float AveSpeed;
        float Length;
        float Alpha; // at 0.25 s into a 1 s segment, or NaN for "not linear"
    };
    for (const FCase& Case : {FCase{"AveSpeed 0", 0.0f, 100.0f, 0.25f}, FCase{"AveSpeed equal to Speed", 50.0f,
                                                                                100.0f, 0.25f},
                              FCase{"no Length", 80.0f, 0.0f, 0.25f}, FCase{"a negative Length", 80.0f, -5.0f, 0.25f},
                              FCase{"eased", 80.0f, 100.0f, NAN}})
    {
        SCOPED_TRACE(Case.Name);
        AZETH_Spline* First = Scene.Path({{FVector(0, 0, 0), 1.0f, 0.0f, 1, FVector(), 50.0f, Case.AveSpeed,
                                           Case.Length},
                                          {FVector(100, 0, 0), 1.0f, 0.0f, 1, FVector(), 150.0f}});
        const FSplineSample Sample = First->Evaluate(0.25f);
        EXPECT_FALSE(std::isnan(Sample.Position.X));
        if (std::isnan(Case.Alpha))
            EXPECT_NE(Sample.Alpha, 0.25f);
        else
            EXPECT_EQ(Sample.Alpha, Case.Alpha);
    }
}

// The Hermite curve and the eased timing (in range and clamped to 1) at many times along a path
// that walks every kind of segment, against the float32 model: the segment, alpha and position
// within 2 ulps.
FRESH_ENGINE_TEST(GameplaySpline, CurveAndEasedTimingMatchTheFloat32Model)
{
    FSplineScene Scene;
    const std::vector<FPointSpec> Specs = {
        {FVector(-300, -200, 0), 1.5f, 0.5f, 0, FVector(300, 100, 0), 100.0f, 150.0f, 130.0f, 0.2f},
        {FVector(0, -200, 40), 1.0f, 0.0f, 0, FVector(0, 300, -50), 100.0f, 50.0f, 50.0f, 0.0f},
        {FVector(200, 0, 50), 1.25f, 0.25f, 1, FVector(0, 300, 0), 100.0f, 0.0f, 280.0f, 0.0f},
        {FVector(200, 200, 100), 1.0f, 0.0f, 0, FVector(0, 200, 0), 20.0f, 30.0f, 90.0f, -0.5f},
        {FVector(-100, 300, 0), 0.0f, 0.0f, 0, FVector(-200, 0, 0), 40.0f},
    };
    AZETH_Spline* First = Scene.Path(Specs);
    FFileTestFolder Folder;
    std::string Description;
    char Line[512];
    for (size_t i = 0; i < Specs.size(); i++)
    {
        const FPointSpec& P = Specs[i];
        std::snprintf(Line, sizeof(Line), "point %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %d %d\n",
                      P.Location.X, P.Location.Y, P.Location.Z, P.Tangent.X, P.Tangent.Y, P.Tangent.Z, P.Duration,
                      P.Pause, P.Speed, P.AveSpeed, P.Length, P.ExtraDuration, P.Interpolation,
                      i + 1 < Specs.size() ? static_cast<int>(i + 1) : -1);
        Description += Line;
    }
    std::vector<float> Times;
    for (int32_t i = -2; i < 60; i++)
        Times.push_back(static_cast<float>(i) * 0.0837f);
    for (float Time : Times)
    {
        uint32_t Bits = 0;
        std::memcpy(&Bits, &Time, sizeof(Bits));
        std::snprintf(Line, sizeof(Line), "time 0x%08x\n", Bits);
        Description += Line;
    }
    WriteFileBytes(Folder / "path.txt", Description);
    std::string Printed;
    ASSERT_EQ(RunTool("spline_oracle.py", "\"" + (Folder / "path.txt") + "\"", &Printed), "");
    std::istringstream Expected(Printed);
    const auto Ulps = [](float A, uint32_t B) {
        int32_t IA = 0, IB = 0;
        std::memcpy(&IA, &A, sizeof(IA));
        std::memcpy(&IB, &B, sizeof(IB));
        const auto Ordered = [](int32_t I) { return I < 0 ? -static_cast<int64_t>(I & 0x7fffffff) : int64_t(I); };
        return std::llabs(Ordered(IA) - Ordered(IB));
    };
    for (float Time : Times)
    {
        SCOPED_TRACE(::testing::Message() << "time " << Time);
        int32_t Segment = -1, Finished = 0;
        uint32_t Alpha = 0, X = 0, Y = 0, Z = 0;
        std::string Text;
        ASSERT_TRUE(std::getline(Expected, Text)) << Printed;
        ASSERT_EQ(std::sscanf(Text.c_str(), "%d %x %x %x %x %d", &Segment, &Alpha, &X, &Y, &Z, &Finished), 6);
        const FSplineSample Sample = First->Evaluate(Time);
        EXPECT_EQ(Scene.IndexOf(Sample.Segment), Segment);
        EXPECT_EQ(Sample.bFinished, Finished != 0);
        EXPECT_LE(Ulps(Sample.Alpha, Alpha), 2);
        EXPECT_LE(Ulps(Sample.Position.X, X), 2);
        EXPECT_LE(Ulps(Sample.Position.Y, Y), 2);
        EXPECT_LE(Ulps(Sample.Position.Z, Z), 2);
    }
}

// A straight segment at alpha 0.5 is the midpoint; the view along a curved path looks from the
// curve point at 0.49 to the one at 0.50 on both sides of the middle.
FRESH_ENGINE_TEST(GameplaySpline, TheLineAndTheLookAlongTheCurve)
{
    FSplineScene Scene;
    AZETH_Spline* Line = Scene.Path({{FVector(10, 20, 30)}, {FVector(110, -20, 50)}});
    EXPECT_EQ(Components(Line->CurvePoint(0.5f)), Components(FVector(60, 0, 40)));

    AZETH_Spline* Curve = Scene.Path({{FVector(0, 0, 0), 1.0f, 0.0f, 0, FVector(0, 300, 0)},
                                      {FVector(100, 0, 0), 1.0f, 0.0f, 0, FVector(0, -300, 0)}});
    const FVector At49 = Curve->CurvePoint(0.49f);
    const FVector At50 = Curve->CurvePoint(0.50f);
    const FRotator Chord = (At50 - At49).Rotation();
    EXPECT_EQ(Components(Curve->GetFocusRotation(0.49f, At49)), Components(Chord));
    EXPECT_EQ(Components(Curve->GetFocusRotation(0.50f, At50)), Components(Chord));
    EXPECT_NE(Components(Curve->GetFocusRotation(0.48f, Curve->CurvePoint(0.48f))), Components(Chord))
        << "the curve turns, so the look differs elsewhere";
}

// Where each focus rule looks from the middle of a segment from (0,0,0) to (100,0,0), with the
// focal actor tagged "Target" at (50,100,0) present or missing.
FRESH_ENGINE_TEST(GameplaySpline, TheFocusRulesAndTheirFallbacks)
{
    FSplineScene Scene;
    AActor* Target = Scene.Place<AActor>(FVector(50, 100, 0), FName("Target"));
    struct FCase
    {
        const char* Name;
        uint8_t Focus;
        const char* Tag;
        FVector FocusOffset;
        FVector FollowOffset;
        FVector Position;
        FVector Direction; // the view's direction, or 0 for the point's own Rotation
    };
    const FCase Cases[] = {
        {"0: along the path", 0, "Target", FVector(), FVector(), FVector(50, 0, 0), FVector(1, 0, 0)},
        {"1: the point's own rotation", 1, "Target", FVector(), FVector(), FVector(50, 0, 0), FVector()},
        {"2: at the actor", 2, "Target", FVector(0, 0, 30), FVector(), FVector(50, 0, 0), FVector(0, 100, 30)},
        {"2: no actor, along the path", 2, "Nobody", FVector(0, 0, 30), FVector(), FVector(50, 0, 0),
         FVector(1, 0, 0)},
        {"3: at a world point", 3, "Target", FVector(50, 0, 100), FVector(), FVector(50, 0, 0), FVector(0, 0, 1)},
        {"4: a fixed direction", 4, "Target", FVector(0, -1, 0), FVector(), FVector(50, 0, 0), FVector(0, -1, 0)},
        {"5: following the actor", 5, "Target", FVector(0, 0, 30), FVector(-100, 0, 0), FVector(-50, 100, 30),
         FVector(1, 0, 0)},
        {"5: no actor, at the point looking back along the path", 5, "Nobody", FVector(0, 0, 30),
         FVector(-100, 0, 0), FVector(0, 0, 0), FVector(-1, 0, 0)},
        {"9: as 0", 9, "Target", FVector(), FVector(), FVector(50, 0, 0), FVector(1, 0, 0)},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        AZETH_Spline* First = Scene.Path({{FVector(0, 0, 0)}, {FVector(100, 0, 0)}});
        First->Focus = Case.Focus;
        First->FocusActorTag = FName(Case.Tag);
        First->FocusOffset = Case.FocusOffset;
        First->FocusFollowOffset = Case.FollowOffset;
        First->Rotation = FRotator(100, 200, 300);
        const FSplineSample Sample = First->Evaluate(0.5f);
        EXPECT_EQ(Components(Sample.Position), Components(Case.Position));
        const bool bOwn = Case.Direction.X == 0 && Case.Direction.Y == 0 && Case.Direction.Z == 0;
        EXPECT_EQ(Components(Sample.Rotation), Components(bOwn ? First->Rotation : Case.Direction.Rotation()));
        EXPECT_EQ(First->FocalActor, std::strcmp(Case.Tag, "Target") == 0 && (Case.Focus == 2 || Case.Focus == 5)
                                         ? Target
                                         : nullptr);
    }
}

// The focal actor's frame turns FocusOffset (and, when bRotateFollowOffset is set, the follow
// offset): for an actor turned a quarter round, an offset along X comes out along Y.
FRESH_ENGINE_TEST(GameplaySpline, OffsetsTurnWithTheFocalActor)
{
    FSplineScene Scene;
    AActor* Target = Scene.Place<AActor>(FVector(0, 0, 0), FName("Target"));
    Target->Rotation = FRotator(0, 16384, 0);
    const FVector Turned = FVector(10, 0, 0).TransformVectorBy(GMath.UnitCoords * Target->Rotation);
    ASSERT_NEAR(Turned.X, 0.0f, 1e-3f);
    ASSERT_NEAR(std::fabs(Turned.Y), 10.0f, 1e-3f);
    for (const bool bRotate : {false, true})
    {
        SCOPED_TRACE(bRotate ? "follow offset turned" : "follow offset as it is");
        AZETH_Spline* First = Scene.Path({{FVector(500, 500, 0)}, {FVector(600, 500, 0)}});
        First->Focus = 5;
        First->FocusActorTag = FName("Target");
        First->FocusOffset = FVector(10, 0, 0);
        First->FocusFollowOffset = FVector(10, 0, 0);
        First->bRotateFollowOffset = bRotate;
        const FSplineSample Sample = First->Evaluate(0.5f);
        const FVector Expected = Turned + (bRotate ? Turned : FVector(10, 0, 0));
        EXPECT_NEAR(Sample.Position.X, Expected.X, 1e-3f);
        EXPECT_NEAR(Sample.Position.Y, Expected.Y, 1e-3f);
    }
}

// Roll runs from the point's RollDegrees to the next one's: 10 to 30 at alpha 0.5 adds 20
// degrees, 3640 units; LocalRotation is the path's first point's alone.
FRESH_ENGINE_TEST(GameplaySpline, RollAndTheFirstPointsLocalRotation)
{
    FSplineScene Scene;
    AZETH_Spline* First = Scene.Path({{FVector(0, 0, 0)}, {FVector(100, 0, 0)}, {FVector(200, 0, 0)}});
    for (AZETH_Spline* Point : Scene.Points)
    {
        Point->Focus = 4;
        Point->FocusOffset = FVector(1, 0, 0);
    }
    First->RollDegrees = 10.0f;
    Scene.Points[1]->RollDegrees = 30.0f;
    EXPECT_EQ(Components(First->Evaluate(0.5f).Rotation), Components(FRotator(0, 0, 3640)));

    First->RollDegrees = Scene.Points[1]->RollDegrees = 0.0f;
    First->LocalRotation = FRotator(1, 1000, 2);
    Scene.Points[1]->LocalRotation = FRotator(0, 5000, 0);
    EXPECT_EQ(Components(First->Evaluate(1.5f).Rotation), Components(FRotator(1, 1000, 2)));
    EXPECT_EQ(Components(Scene.Points[1]->Evaluate(0.5f).Rotation), Components(FRotator(0, 5000, 0)));
}

// bBlendRotation on the next point turns the view from this point's toward the next point's
// across the segment by slerp, except between two points that look at the same actor and
// between two points that look along the path.
FRESH_ENGINE_TEST(GameplaySpline, TheNextPointsBlendFlagSlerpsTheView)
{
    FSplineScene Scene;
    Scene.Place<AActor>(FVector(50, 100, 0), FName("A"));
    Scene.Place<AActor>(FVector(50, -100, 0), FName("B"));
    struct FCase
    {
        const char* Name;
        uint8_t Focus;
        const char* Tag;
        uint8_t NextFocus;
        const char* NextTag;
        bool bBlendFlag;
        bool bBlends;
    };
    for (const FCase& Case : {FCase{"fixed directions", 4, "", 4, "", true, true},
                              FCase{"without the flag", 4, "", 4, "", false, false},
                              FCase{"two points at one actor", 2, "A", 2, "A", true, false},
                              FCase{"two points at different actors", 2, "A", 2, "B", true, true},
                              FCase{"two points along the path", 0, "", 0, "", true, false},
                              FCase{"along the path, then a fixed direction", 0, "", 4, "", true, true}})
    {
        SCOPED_TRACE(Case.Name);
        AZETH_Spline* First = Scene.Path({{FVector(0, 0, 0)}, {FVector(100, 0, 0)}, {FVector(100, 100, 0)}});
        AZETH_Spline* Next = Scene.Points[1];
        First->Focus = Case.Focus;
        First->FocusActorTag = FName(Case.Tag);
        First->FocusOffset = FVector(1, 0, 0);
        Next->Focus = Case.NextFocus;
        Next->FocusActorTag = FName(Case.NextTag);
        Next->FocusOffset = FVector(0, 1, 0);
        Next->bBlendRotation = Case.bBlendFlag;
        if (Case.NextFocus == 2)
            Next->FindFocalActor();
        const FSplineSample Sample = First->Evaluate(0.25f);
        const FRotator Own = First->GetFocusRotation(0.25f, Sample.Position);
        FRotator Blended;
        Y3DSlerpRotators(&Blended, 0.25f, Own, Next->GetFocusRotation(0.0f, Next->Location));
        EXPECT_EQ(Components(Sample.Rotation), Components(Case.bBlends ? Blended : Own));
        if (Case.bBlends)
        {
            EXPECT_NE(Components(Blended), Components(Own));
        }
    }
}

// The native writes all four out parameters through the caller's variables, and through locals
// of its own where the caller passes constants.
FRESH_ENGINE_TEST(GameplaySpline, GetSplineDataRunsFromScript)
{
    FSplineScene Scene;
    AZETH_Spline* First = Scene.Path(LINE3);
    FScriptBuilder Builder(UObject::GetTransientPackage());
    UClass* Host = Builder.Class("SplineNativeHost");
    UFunction* Function = Builder.Function(Host, "Run");
    UProperty* Alpha = Builder.Property<UFloatProperty>(Function, "Alpha");
    auto* Segment = Builder.Property<UObjectProperty>(Function, "Segment");
    Segment->PropertyClass = AZETH_Spline::StaticClass();
    auto* Position = Builder.Property<UStructProperty>(Function, "Position");
    Position->Struct = static_cast<UStruct*>(UObject::FindObject(UStruct::StaticClass(), OUTER_ANY, "Vector", 1));
    auto* Rotation = Builder.Property<UStructProperty>(Function, "Rotation");
    Rotation->Struct = static_cast<UStruct*>(UObject::FindObject(UStruct::StaticClass(), OUTER_ANY, "Rotator", 1));
    ASSERT_NE(Position->Struct, nullptr);
    ASSERT_NE(Rotation->Struct, nullptr);
    Builder.Finish(Function, FScriptAssembler());
    Builder.LinkClass(Host);
    std::vector<uint8_t> Locals(Function->GetPropertiesSize(), 0);
    const auto Run = [&](FScriptAssembler Arguments) {
        Arguments.EndParms();
        std::vector<uint8_t> Code = Arguments.Bytes();
        FFrame Stack(First, Function, Code.data(), Locals.data());
        GNatives[ENGINE_NATIVE_AZETH_Spline_GetSplineData](First, Stack, nullptr);
        EXPECT_EQ(Stack.Code, Code.data() + Code.size()) << "the native reads all its arguments";
    };
    const auto At = [&](const UProperty* Local) { return Locals.data() + Local->Offset; };

    Run(FScriptAssembler().FloatConst(2.25f).Local(Alpha).Local(Segment).Local(Position).Local(Rotation));
    EXPECT_EQ(*reinterpret_cast<float*>(At(Alpha)), 0.5f);
    EXPECT_EQ(*reinterpret_cast<AZETH_Spline**>(At(Segment)), Scene.Points[1]);
    EXPECT_EQ(Components(*reinterpret_cast<FVector*>(At(Position))), Components(FVector(150, 0, 0)));
    EXPECT_EQ(Components(*reinterpret_cast<FRotator*>(At(Rotation))), Components(FVector(1, 0, 0).Rotation()));

    std::fill(Locals.begin(), Locals.end(), 0);
    Run(FScriptAssembler().FloatConst(0.25f).FloatConst(0.0f).NoObject().Local(Position).RotationConst(0, 0, 0));
    EXPECT_EQ(*reinterpret_cast<float*>(At(Alpha)), 0.0f) << "untouched: a constant was passed";
    EXPECT_EQ(Components(*reinterpret_cast<FVector*>(At(Position))), Components(FVector(25, 0, 0)));
}
