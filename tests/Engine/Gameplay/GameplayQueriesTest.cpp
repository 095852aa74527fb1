// The actor query natives from hand-assembled bytecode: sight with partial visibility, the
// world's point, zone and water queries on builder rooms, rotation interpolation against
// scipy, the dummy noise that pawns hear, the key table and the script tick.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <limits>
#include <unistd.h>

#include "../../Y3D/Y3DToolSupport.h"
#include "GameplayNativeScene.h"
#include "VoClientClasses.h"
#include "VoEngineEvents.h"
#include "VoZoneClasses.h"
#include "Geometry/VoVectorOps.h"

namespace
{
using FNames = std::vector<std::string>;

// A viewer looking along +X (pitched by Pitch) at a pawn target 300 units ahead, and what
// CheckFOV answers; SeenLocation lands in the viewer's Acceleration.
struct FSightScene : FGameplayScene
{
    // The eye position that Check passes is this same point, 300 units from the target's centre.
    AActor* Viewer = Actor("Viewer", FVector(-200, 0, 0));
    APawn* Target = Pawn("Target", FVector(100, 0, 0));
    // What Check looks at. It starts as Target, so it must be declared after it, and a test may
    // point it at another actor.
    AActor* Aim = Target;

    FSightScene()
    {
        Target->SetCollisionSize(20.f, 40.f);
        Target->SetCollision(1, 1, 1);
    }

    // Writes the CheckFOV call with its parameters in the order the native reads them and returns
    // the visible share. The eye is fixed at the viewer's location, the seen location goes to
    // Acceleration, and HeightExtra is added last, where -30 makes the 40-high target count as
    // short.
    float Check(float MaxDistance, int32_t Pitch, bool bWide, bool bFraction, float HeightExtra = 0.f)
    {
        FScriptAssembler Code;
        Code.Native(ENGINE_NATIVE_AActor_CheckFOV).VectorConst(-200, 0, 0).RotationConst(Pitch, 0, 0);
        Code.ObjectConst(Aim).FloatConst(MaxDistance).FloatConst(0.5f).Instance(Field("Acceleration"));
        bWide ? Code.True() : Code.False();
        bFraction ? Code.True() : Code.False();
        Code.FloatConst(0.f).FloatConst(HeightExtra).EndParms();
        return Call<float>(Viewer, Code);
    }

    // A blocking cylinder whose top is just below the eye: it hides the target's lower half.
    void HideLowerHalf()
    {
        // Centred at Z -35 with a half height of 30, the wall reaches up to Z -5. A level line
        // from the eye at Z 0 passes over it, while a line to the target's lower part, near Z -36,
        // runs into it.
        AActor* Wall = Actor("LowWall", FVector(-50, 0, -35));
        Wall->SetCollisionSize(60.f, 30.f);
        Wall->SetCollision(1, 1, 1);
    }
};

FRESH_ENGINE_TEST(GameplayQueries, CheckFOVAnswersByDistanceConeAndSamples)
{
    FSightScene Scene;
    Scene.Viewer->SetFlags(RF_TraceScript);
    struct FCase
    {
        const char* What;
        float MaxDistance;
        int32_t Pitch;
        bool bWide, bFraction;
        float HeightExtra;
        float Expected;
    };
    // The target is 300 away: a limit of 300 fails and 301 passes, so the distance must be
    // strictly below the limit. A pitch of 16384 is a quarter turn, which puts the target at a
    // right angle to the view.
    const FCase Cases[] = {
        {"exactly at the distance", 300.f, 0, false, false, 0.f, 0.f},
        {"within it", 301.f, 0, false, false, 0.f, 1.f},
        {"outside the cone", 1000.f, 16384, false, false, 0.f, 0.f},
        {"every sample seen", 1000.f, 0, true, true, 0.f, 1.f},
        {"short: one trace even with bFraction", 1000.f, 0, false, true, -30.f, 1.f},
    };
    for (const FCase& Case : Cases)
        EXPECT_EQ(Scene.Check(Case.MaxDistance, Case.Pitch, Case.bWide, Case.bFraction, Case.HeightExtra), Case.Expected)
            << Case.What;
    // Acceleration still holds the result of the last case, the short target, whose one trace went
    // to its centre.
    EXPECT_EQ(Components(Scene.Viewer->Acceleration), Components(FVector(100, 0, 0))) << "the centre, seen at once";
    const size_t First = Scene.Log.Texts.size();
    Scene.Check(1000.f, 0, true, true);
    EXPECT_EQ(Scene.TracesFrom(First), (FNames{"execCheckFOV (1)"}));

    Scene.HideLowerHalf();
    // The line to this pawn's centre drops from Z 0 to -60 and is at Z -30 halfway, inside the
    // wall, which spans -65 to -5.
    APawn* Low = Scene.Pawn("Low", FVector(100, 40, -60));
    Low->SetCollisionSize(20.f, 40.f);
    Low->SetCollision(1, 1, 1);
    Scene.Aim = Low;
    EXPECT_EQ(Scene.Check(1000.f, 0, false, true, -30.f), 0.f) << "a short target hidden at its centre";
    const size_t Second = Scene.Log.Texts.size();
    // The same hidden target without bFraction. The answer is again 0, but this path logs no trace
    // line, while the call with every sample above logged one.
    EXPECT_EQ(Scene.Check(1000.f, 0, false, false, -30.f), 0.f);
    EXPECT_EQ(Scene.TracesFrom(Second), FNames{}) << "the one-trace answer writes no trace line";
}

// Only the two upper samples are seen: half, and the first of them (+S) is where it was seen. S
// is the facing turned about the vertical, not made a unit vector.
FRESH_ENGINE_TEST(GameplayQueries, CheckFOVOnAHalfHiddenTallTargetGivesHalfAndTheUpperPlusSSample)
{
    FSightScene Scene;
    Scene.HideLowerHalf();
    // 2048 of 65536 units is 11.25 degrees, enough to make the horizontal part of the facing
    // clearly shorter than 1.
    const int32_t Pitch = 2048;
    const float Visible = Scene.Check(1000.f, Pitch, true, true);
    EXPECT_EQ(Visible, 0.5f);
    const FVector Facing = (GMath.UnitCoords / FRotator(Pitch, 0, 0)).XAxis;
    // The samples lie at 0.9 of the radius and of the half height. With no yaw, Facing.Y is 0 and
    // Facing.X about 0.981, so Side is about (0, -17.65, 0).
    const FVector Side = FVector(Facing.Y, -Facing.X, 0.f) * (0.9f * 20.f);
    // Guards the test itself: if the pitch shortened S too little, the next check could not tell
    // it from a unit vector, which would give 18.
    EXPECT_LT(Side.Size(), 0.9f * 20.f - 0.1f) << "S is shorter than a unit";
    EXPECT_EQ(Components(Scene.Viewer->Acceleration), Components(FVector(100 + Side.X, Side.Y, 0.9f * 40.f)));
    // The centre is at Z 0, above the wall's top at -5, so a single trace sees the whole target.
    EXPECT_EQ(Scene.Check(1000.f, Pitch, false, false), 1.f) << "without bFraction the centre is tried first";
}

FRESH_ENGINE_TEST(GameplayQueries, PointCheckAndGetRegionReadTheWorldOnly)
{
    FGameplayScene Scene;
    AActor* Caller = Scene.Actor("Caller");
    // A colliding pawn stands where the first point is tested, so a check that also looked at
    // actors would answer false there.
    Scene.Pawn("InTheWay", FVector(0, 0, 0))->SetCollision(1, 1, 1);
    auto PointCheck = [&](const FVector& At, const FVector& Extent) {
        return Scene.Call(Caller, FScriptAssembler()
                                      .Native(ENGINE_NATIVE_AActor_PointCheck)
                                      .VectorConst(At.X, At.Y, At.Z)
                                      .VectorConst(Extent.X, Extent.Y, Extent.Z)
                                      .EndParms());
    };
    EXPECT_TRUE(PointCheck(FVector(0, 0, 0), FVector(10, 10, 10))) << "actors are not tested";
    // The centre at X 250 is still inside the room, but the 10-unit extent reaches 260, past the
    // wall.
    EXPECT_FALSE(PointCheck(FVector(250, 0, 0), FVector(10, 10, 10))) << "the wall at 256";
    EXPECT_FALSE(PointCheck(FVector(400, 0, 0), FVector(0, 0, 0))) << "inside the solid";

    auto* Zone = Scene.Spawn<AZoneInfo>(Scene.Concrete<AZoneInfo>("GpZone"));
    // Zone 1 is the room's zone. Without its own actor here, the test could not tell that the
    // region's Zone was read from the model.
    Scene.Model->Zones[1].ZoneActor = Zone;
    // Asks the model directly for the same point, so the leaf number need not be written into the
    // test.
    const FZoneRegion Expected = Scene.Model->ZoneRegionAt(Scene.Info, FVector(10, 20, 30));
    // Cleared first, so that what is checked below was written by the native and not by the spawn.
    Caller->Region = FPointRegion();
    Scene.Call(Caller, FScriptAssembler()
                           .Native(ENGINE_NATIVE_AActor_GetRegion)
                           .VectorConst(10, 20, 30)
                           .Instance(Scene.Field("Region"))
                           .EndParms());
    EXPECT_EQ(Caller->Region.Zone, Zone);
    EXPECT_EQ(Caller->Region.iLeaf, Expected.Leaf);
    // Both sides could agree on a negative index, meaning no leaf; this makes sure a real leaf was
    // found.
    EXPECT_GE(Caller->Region.iLeaf, 0);
    EXPECT_EQ(Caller->Region.ZoneNumber, 1);
}

// A pool below a dry room, the surface at Z = 0.
FRESH_ENGINE_TEST(GameplayQueries, GetWaterLineEndsWithinAUnitOfTheSurface)
{
    FGameplayScene Scene;
    FBox World;
    World.Min = FVector(-1024, -1024, -1024);
    World.Max = FVector(1024, 1024, 1024);
    World.IsValid = 1;
    // Replaces the scene's room by two that meet at Z 0: the lower one is zone 2, the upper one
    // zone 1.
    BuildRoomModel(*Scene.Model, {World, {{{-256, -256, -256}, {256, 256, 0}, 2}, {{-256, -256, 0}, {256, 256, 256}, 1}}});
    auto* Water = Scene.Spawn<AZoneInfo>(Scene.Concrete<AZoneInfo>("GpWater"));
    Water->bZoneIsWater = 1;
    // The water flag counts through the zone's actor, so it is attached to zone 2, the lower room.
    Scene.Model->Zones[2].ZoneActor = Water;
    AActor* Caller = Scene.Actor("Caller");
    auto WaterLine = [&](const FVector& In, const FVector& Out) {
        // OutOfWater is read as well as written. Velocity carries the outer point in, and the
        // native leaves the point it found in the same place.
        Caller->Velocity = Out;
        Scene.Call(Caller, FScriptAssembler()
                               .Native(ENGINE_NATIVE_AActor_GetWaterLine)
                               .VectorConst(In.X, In.Y, In.Z)
                               .Instance(Scene.Field("Velocity"))
                               .EndParms());
        return Caller->Velocity;
    };
    const FVector Line = WaterLine(FVector(10, -20, -200), FVector(50, 30, 180));
    // The line goes from Z -200 to 180 and crosses the surface on the way. The result must lie on
    // the wet side, less than one unit below it.
    EXPECT_LE(Line.Z, 0.f);
    EXPECT_GT(Line.Z, -1.f);
    EXPECT_EQ(Components(WaterLine(FVector(0, 0, 100), FVector(0, 0, 200))), Components(FVector(0, 0, 100)))
        << "both dry: OutOfWater ends as InWater";
    const float Inf = std::numeric_limits<float>::infinity();
    // With an infinite X the two ends never come within a unit, so only a limit on the number of
    // halvings can end the search. Y is 0 at both ends and stays 0 whatever becomes of X.
    const FVector Wild = WaterLine(FVector(0, 0, -100), FVector(Inf, 0, 100));
    EXPECT_EQ(Wild.Y, 0.f) << "a point that never comes within a unit ends after the halvings";
}

FRESH_ENGINE_TEST(GameplayQueries, InterpolateRotationAgreesWithScipysSlerp)
{
    FGameplayScene Scene;
    AActor* Caller = Scene.Actor("Caller");
    // Four rotators paired with each other and with themselves, at four alphas, make 4 * 4 * 4 =
    // 64 cases, the count demanded of the tool below. Equal pairs and both ends of the range are
    // among them.
    const FRotator Rotators[] = {FRotator(0, 0, 0), FRotator(1200, -3000, 500), FRotator(-2500, 20000, 8000),
                                 FRotator(6000, -31000, -12000)};
    const std::string Path = TempFile("interpolate-rotation.txt");
    FILE* File = std::fopen(Path.c_str(), "w");
    // An assertion that ends the test, because the loop writes through File.
    ASSERT_NE(File, nullptr);
    for (const FRotator& A : Rotators)
        for (const FRotator& B : Rotators)
            for (float Alpha : {0.0f, 0.3f, 0.7f, 1.0f})
            {
                const auto R = Scene.Call<FRotator>(Caller, FScriptAssembler()
                                                                .Native(ENGINE_NATIVE_AActor_InterpolateRotation)
                                                                .RotationConst(A.Pitch, A.Yaw, A.Roll)
                                                                .RotationConst(B.Pitch, B.Yaw, B.Roll)
                                                                .FloatConst(Alpha)
                                                                .EndParms());
                // One case per line: alpha, the two inputs and the result. Nine significant digits
                // are enough to read a float back exactly.
                std::fprintf(File, "%.9g %d %d %d %d %d %d %d %d %d\n", Alpha, A.Pitch, A.Yaw, A.Roll, B.Pitch, B.Yaw,
                             B.Roll, R.Pitch, R.Yaw, R.Roll);
            }
    // Closed before the tool starts, so that buffered lines are in the file when it reads them.
    std::fclose(File);
    const FToolResult Result = RunPythonTool("y3d_ik_frames_oracle.py", "slerp " + Path);
    EXPECT_EQ(Result.ExitCode, 0) << Result.Output;
    // The exit code alone might also pass for an empty or shortened file; the count shows that all
    // cases were read.
    EXPECT_NE(Result.Output.find("64 cases checked, 0 failed"), std::string::npos) << Result.Output;
    unlink(Path.c_str());
}

// Pawns that record the noises they hear, with the loudness.
struct FNoiseScene : FGameplayScene
{
    UClass* Listener = MakeListener();
    AActor* Owner = Actor("Owner");
    AActor* Maker = Actor("Maker");
    // Static because RecordNoise is a plain function with no access to the scene. Play clears it
    // before each noise.
    inline static std::vector<std::pair<std::string, float>> Heard;

    static void RecordNoise(UObject* Context, FFrame& Stack, void*)
    {
        // Loudness is the first parameter declared in MakeListener, so its float lies at the very
        // start of the locals. Changing the order there would break this read.
        Heard.emplace_back(Context->GetName(), *reinterpret_cast<float*>(Stack.Locals));
    }
    UClass* MakeListener()
    {
        UClass* Class = Builder.Class("GpListener", PawnClass);
        // Taken over from the pawn class, so that listeners are constructed as ordinary pawns are.
        Class->ClassConstructor = PawnClass->ClassConstructor;
        UFunction* Hear = Builder.Function(Class, "HearNoise");
        Builder.Parm<UFloatProperty>(Hear, "Loudness");
        Builder.Parm<UObjectProperty>(Hear, "NoiseMaker")->PropertyClass = AActor::StaticClass();
        Builder.Finish(Hear, FScriptAssembler().Return().Nothing());
        // Calls of HearNoise now run RecordNoise; the bytecode given to Finish is a bare return.
        Hear->Func = RecordNoise;
        Builder.LinkClass(Class);
        return Class;
    }
    // Spawns a listener that can receive HearNoise. A pawn hears the event only while its probe
    // bit is set, and that bit's position is the name's distance from the first probe name, hence
    // the 64-bit shift.
    APawn* Hearer(const char* Name, const FVector& Location, float Threshold = 1.f)
    {
        APawn* Made = Pawn(Name, Location, Listener);
        Made->HearingThreshold = Threshold;
        Made->GetStateFrame()->ProbeMask |= uint64_t(1) << (NAME_HearNoise - PROBE_NAME_FIRST);
        return Made;
    }
    void Play(float Radius)
    {
        Heard.clear();
        // Set again on every call, because a maker without an owner makes no noise. A test may
        // replace Owner before playing.
        Maker->Owner = Owner;
        Call(Maker, FScriptAssembler()
                        .Native(ENGINE_NATIVE_AActor_PlayDummySound)
                        .FloatConst(0.25f)
                        .FloatConst(Radius)
                        .EndParms());
    }
    float Expected(const APawn* Pawn, float Radius, float Extra = 0.f) const
    {
        // Loudness falls with the square of the distance. For a pawn 400 away and radius 1600 that
        // is 160000 / 2560000 = 0.0625; with 0.65 extra for a wall the result is 1 - 0.7125 =
        // 0.2875.
        return 1.f - (SizeSquaredOf(Maker->Location - Pawn->Location) / (Radius * Radius) + Extra);
    }
};

FRESH_ENGINE_TEST(GameplayQueries, PlayDummySoundTellsThePawnsThatHearIt)
{
    FNoiseScene Scene;
    // This is 150 units from the maker at the origin, inside the room and within both radii used
    // below.
    APawn* Near = Scene.Hearer("Near", FVector(300, 0, 0) * 0.5f);
    APawn* Walled = Scene.Hearer("Walled", FVector(400, 0, 0));
    // At 100 units the loss is 10000 / 2560000, about 0.0039, already above this pawn's threshold
    // of 0.001, so it hears nothing.
    Scene.Hearer("Dull", FVector(0, 100, 0), 0.001f);
    APawn* Deaf = Scene.Hearer("Deaf", FVector(0, -100, 0));
    // Clears the probe bit that Hearer set: the pawn is near enough but does not listen for the
    // event.
    Deaf->GetStateFrame()->ProbeMask = 0;
    // Just outside the default radius of 1600.
    Scene.Hearer("Far", FVector(0, 0, 1700));
    // The nearest pawn of all, yet it must not be told, because it is the owner of the noise's
    // maker.
    Scene.Owner = Scene.Hearer("OwnerPawn", FVector(50, 0, 0));

    Scene.Play(0.f);
    // Must hold before the entries are read by index.
    ASSERT_EQ(Scene.Heard.size(), 2u);
    // The list holds the newest pawn first.
    EXPECT_EQ(Scene.Heard[0].first, "Walled");
    EXPECT_FLOAT_EQ(Scene.Heard[0].second, Scene.Expected(Walled, 1600.f, 0.65f)) << "a wall adds 0.65";
    EXPECT_EQ(Scene.Heard[1].first, "Near");
    EXPECT_FLOAT_EQ(Scene.Heard[1].second, Scene.Expected(Near, 1600.f)) << "radius 0 is 1600";

    Scene.Play(200.f);
    // Walled, at 400, is now out of range, and Dull's loss rises to 10000 / 40000 = 0.25, far
    // above its threshold.
    EXPECT_EQ(Scene.Heard.size(), 1u) << "only Near within 200";

    Scene.Maker->Owner = nullptr;
    Scene.Heard.clear();
    // Called directly and not through Play, which would give the maker its owner back.
    Scene.Call(Scene.Maker, FScriptAssembler().Native(ENGINE_NATIVE_AActor_PlayDummySound).Nothing().Nothing().EndParms());
    EXPECT_TRUE(Scene.Heard.empty()) << "a maker without an owner makes no noise";
}

FRESH_ENGINE_TEST(GameplayQueries, IsKeyDownReadsTheLocalPlayersTableClampedTo254)
{
    FGameplayScene Scene;
    AActor* Caller = Scene.Actor("Caller");
    auto IsKeyDown = [&](int32_t Key) {
        return Scene.Call(Caller, FScriptAssembler().Native(ENGINE_NATIVE_AActor_IsKeyDown).IntConst(Key).EndParms());
    };
    EXPECT_FALSE(IsKeyDown(65)) << "no player";
    auto* Player = MakeFixtureObject<APlayerPawn>("Player");
    // The setup grows in steps, so each missing link, first the player and then its viewport, is
    // shown to answer false without failing.
    Scene.Info->Player = Player;
    EXPECT_FALSE(IsKeyDown(65)) << "a player of no viewport";
    UTestClient* Client = MakeTestHostObject<UTestClient>(UObject::GetTransientPackage(), "Client");
    UTestViewport* Viewport = MakeTestHostObject<UTestViewport>(Client, "Viewport");
    Viewport->Input = MakeFixtureObject<UInput>("Input");
    Viewport->Input->Init(Viewport);
    Player->Player = Viewport;
    // Only the two ends of the clamped range are pressed, so a true answer for an outside key
    // shows which entry was read.
    Viewport->Input->KeyDown[254] = 1;
    Viewport->Input->KeyDown[0] = 1;
    struct FCase
    {
        int32_t Key;
        UBOOL Expected;
    };
    // 300 is clamped to 254 and -5 to 0, both pressed. 253 and 65 lie within the range and are
    // read as they are, not pressed.
    for (const FCase& Case : {FCase{300, 1}, FCase{254, 1}, FCase{253, 0}, FCase{-5, 1}, FCase{65, 0}})
        EXPECT_EQ(IsKeyDown(Case.Key), Case.Expected) << Case.Key;
}

FRESH_ENGINE_TEST(GameplayQueries, ScriptTickRunsTheActorsTickOnce)
{
    FGameplayScene Scene;
    AActor* Caller = Scene.Actor("Caller");
    // One tick of 0.25 leaves 0.75 of this; a second run of the tick would leave 0.5 and fail the
    // check.
    Caller->LifeSpan = 1.0f;
    Scene.Call(Caller, FScriptAssembler().Native(ENGINE_NATIVE_AActor_ScriptTick).FloatConst(0.25f).EndParms());
    EXPECT_FLOAT_EQ(Caller->LifeSpan, 0.75f);
}
}

namespace
{
// The trace lines of the query natives, by their result: whether it is true (or not 0) for
// PointCheck, CheckFOV and IsKeyDown, "0" for the others; GetWaterLine writes none.
FRESH_ENGINE_TEST(GameplayQueries, TheQueryNativesTraceTheirNamesAndResults)
{
    FGameplayScene Scene;
    AActor* Caller = Scene.Actor("Caller");
    Caller->SetFlags(RF_TraceScript);
    struct FCase
    {
        // Writes the native and its arguments but not the end of the parameters, which the loop
        // adds for each case.
        std::function<void(FScriptAssembler&)> Write;
        FNames Traces;
    };
    const FCase Cases[] = {
        {[](FScriptAssembler& Code) {
             Code.Native(ENGINE_NATIVE_AActor_PointCheck).VectorConst(0, 0, 0).VectorConst(1, 1, 1);
         },
         {"execPointCheck (1)"}},
        {[](FScriptAssembler& Code) {
             // X 900 lies in the solid outside the room, so the result, and with it the number in
             // the trace, is 0.
             Code.Native(ENGINE_NATIVE_AActor_PointCheck).VectorConst(900, 0, 0).VectorConst(1, 1, 1);
         },
         {"execPointCheck (0)"}},
        {[&](FScriptAssembler& Code) {
             Code.Native(ENGINE_NATIVE_AActor_GetRegion).VectorConst(0, 0, 0).Instance(Scene.Field("Region"));
         },
         {"execGetRegion (0)"}},
        {[&](FScriptAssembler& Code) {
             Code.Native(ENGINE_NATIVE_AActor_GetWaterLine).VectorConst(0, 0, 0).Instance(Scene.Field("Velocity"));
         },
         {}},
        {[](FScriptAssembler& Code) {
             Code.Native(ENGINE_NATIVE_AActor_InterpolateRotation).RotationConst(0, 0, 0).RotationConst(0, 100, 0);
             Code.FloatConst(0.5f);
         },
         {"execInterpolateRotation (0)"}},
        {[](FScriptAssembler& Code) { Code.Native(ENGINE_NATIVE_AActor_ScriptTick).FloatConst(0.01f); },
         {"execScriptTick (0)"}},
        {[](FScriptAssembler& Code) { Code.Native(ENGINE_NATIVE_AActor_PlayDummySound).Nothing().Nothing(); },
         {"execPlayDummySound (0)"}},
        {[](FScriptAssembler& Code) { Code.Native(ENGINE_NATIVE_AActor_IsKeyDown).IntConst(65); },
         {"execIsKeyDown (0)"}},
    };
    for (const FCase& Case : Cases)
    {
        FScriptAssembler Code;
        Case.Write(Code);
        const size_t First = Scene.Log.Texts.size();
        // All cases are called as if they returned a rotator, the largest result among them, so
        // that InterpolateRotation has room for its value. The result itself is not looked at.
        Scene.Call<FRotator>(Caller, Code.EndParms());
        // The case without traces needs its own label, because Traces[0] must not be read from an
        // empty list.
        EXPECT_EQ(Scene.TracesFrom(First), Case.Traces) << (Case.Traces.empty() ? "none" : Case.Traces[0]);
    }
}
}
