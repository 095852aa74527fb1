// The natives that reach past the actor: the texture of the BSP surface a line meets (read and
// replaced, in the hit plane or everywhere), the renderer's flags, the map's title and
// fast-forward; and the beam effect's section update against a float32 model.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <set>

#include "../../Y3D/Y3DToolSupport.h"
#include "GameplayNativeScene.h"
#include "VoBrushClasses.h"
#include "VoClientClasses.h"
#include "VoEffectClasses.h"
#include "VoItemClasses.h"
#include "VoPolys.h"
#include "VoRenderDevice.h"
#include "VoTexture.h"

namespace
{
using FNames = std::vector<std::string>;

// The room with a patch on its east wall, every surface of the level, of a brush and of both
// polygon lists holding Old; a tracer in the middle.
struct FSurfaceScene : FGameplayScene
{
    // Base members and these fields are built in the order they are declared, before the
    // constructor body runs. Block therefore already exists when the constructor gives it a brush
    // model, and Old is ready for the patch.
    UTexture* Old = MakeFixtureObject<UTexture>("Old");
    UTexture* New = MakeFixtureObject<UTexture>("New");
    AActor* Tracer = Actor("Tracer");
    ABrush* Block = SpawnNamed<ABrush>(Concrete<ABrush>("GpBlock"), "Block", FVector(0, 200, 0));

    // The level's model and the block's brush get separate models, so a change to one can be told
    // from a change to both. Only the level's room has the patch at x = 256, covering y from -64
    // to 64 and z from -32 to 32. It splits the east wall into coplanar pieces.
    FSurfaceScene()
    {
        FBspRoom Room = BoxRoom();
        Room.Patches.push_back({FVector(256, -64, -32), FVector(256, 64, 32), Old});
        BuildRoomModel(*Model, Room);
        Block->Brush = MakeFixtureObject<UModel>("BlockModel");
        BuildRoomModel(*Block->Brush, BoxRoom());
        for (UModel* Each : {Model, Block->Brush})
        {
            for (int32_t i = 0; i < Each->Surfs.Num(); i++)
                Each->Surfs(i).Texture = Old;
            // Of the two zeroed polygons only the first gets Old. The second keeps a null texture,
            // so a test can see that a replacement touches the entries holding the old texture and
            // not the whole list.
            Each->Polys = MakeFixtureObject<UPolys>((std::string(Each->GetName()) + "Polys").c_str());
            Each->Polys->Polygons.AddZeroed(2);
            Each->Polys->Polygons(0).Texture = Old;
        }
    }

    // The native runs through assembled script code rather than a direct call, so the operands
    // must follow its parameter order: start, then end. The start is fixed at the origin, and End
    // alone decides what the line meets.
    UTexture* Get(const FVector& End)
    {
        return Call<UTexture*>(Tracer, FScriptAssembler()
                                           .Native(ENGINE_NATIVE_AActor_GetSurfaceTexture)
                                           .VectorConst(0, 0, 0)
                                           .VectorConst(End.X, End.Y, End.Z)
                                           .EndParms());
    }
    // The operands are start, end, texture, everywhere, toggle, and their order must not change.
    void Set(const FVector& End, UTexture* Texture, bool bEverywhere, int32_t Toggle)
    {
        FScriptAssembler Code;
        Code.Native(ENGINE_NATIVE_AActor_SetSurfaceTexture).VectorConst(0, 0, 0).VectorConst(End.X, End.Y, End.Z);
        Code.ObjectConst(Texture);
        // The flag is a literal token chosen while the code is being assembled, so the conditional
        // is used for its side effect: exactly one of the two is appended between the texture and
        // the toggle.
        bEverywhere ? Code.True() : Code.False();
        Call(Tracer, Code.IntConst(Toggle).EndParms());
    }
    // The surfaces of the model that hold Texture.
    static std::set<int32_t> Holding(const UModel& Of, const UTexture* Texture)
    {
        // Indices are collected rather than counted, so the result can be compared directly with
        // the set that Chain returns.
        std::set<int32_t> Result;
        for (int32_t i = 0; i < Of.Surfs.Num(); i++)
            if (Of.Surfs(i).Texture == Texture)
                Result.insert(i);
        return Result;
    }
    // The surfaces of the coplanar chain of the node the line from the middle to End hits.
    std::set<int32_t> Chain(const FVector& End)
    {
        FCollisionHit Hit;
        Model->LineCheck(Hit, nullptr, End, FVector(0, 0, 0), FVector(0, 0, 0), 6);
        std::set<int32_t> Result;
        // Hit.Item is a node index and a negative Coplanar link ends the walk. The walk only goes
        // forward, so it covers the whole plane only if the hit reports the first node of the
        // chain. The set merges nodes that share a surface.
        for (int32_t Node = Hit.Item; Node >= 0; Node = Model->Nodes(Node).Coplanar)
            Result.insert(Model->Nodes(Node).Surf);
        return Result;
    }
};

FRESH_ENGINE_TEST(GameplaySurfaces, SetSurfaceTextureChangesTheHitPlanesChainOnly)
{
    FSurfaceScene Scene;
    // The end lies far beyond the wall at x = 256. The line crosses it at 256/600 of its length,
    // near y = 4.3 and z = 2.1, which is inside the patch.
    const FVector East(600, 10, 5);
    const std::set<int32_t> Chain = Scene.Chain(East);
    ASSERT_EQ(Chain.size(), 5u) << "the patch and the four pieces around it";
    // Every surface starts with a flag that shares no bit with the toggle 0x3. A changed surface
    // must then read 0x13, with its earlier flag kept, and an untouched one must still read 0x10.
    for (int32_t i = 0; i < Scene.Model->Surfs.Num(); i++)
        Scene.Model->Surfs(i).PolyFlags = 0x10;
    Scene.Set(East, Scene.New, false, 0x3);
    EXPECT_EQ(Scene.Holding(*Scene.Model, Scene.New), Chain);
    for (int32_t i = 0; i < Scene.Model->Surfs.Num(); i++)
        EXPECT_EQ(Scene.Model->Surfs(i).PolyFlags, Chain.count(i) ? 0x13u : 0x10u) << i;
    EXPECT_TRUE(Scene.Holding(*Scene.Block->Brush, Scene.New).empty());
    EXPECT_EQ(Scene.Model->Polys->Polygons(0).Texture, Scene.Old) << "polygons change only everywhere";
    // HitTexture reports what the line met before the replacement, so it is Old although the
    // surface now holds New, as the following read shows.
    EXPECT_EQ(Scene.Tracer->HitTexture, Scene.Old);
    EXPECT_EQ(Scene.Get(East), Scene.New);
}

FRESH_ENGINE_TEST(GameplaySurfaces, SetSurfaceTextureEverywhereReachesTheLevelTheBrushesAndThePolygons)
{
    FSurfaceScene Scene;
    const int32_t Surfaces = Scene.Model->Surfs.Num();
    // A nonzero start value is needed here: with zero flags, a call that cleared them would look
    // the same as one that left them alone.
    Scene.Model->Surfs(0).PolyFlags = 0x21;
    Scene.Set(FVector(600, 10, 5), Scene.New, true, 0);
    EXPECT_EQ(static_cast<int32_t>(Scene.Holding(*Scene.Model, Scene.New).size()), Surfaces);
    EXPECT_EQ(Scene.Holding(*Scene.Block->Brush, Scene.New).size(), size_t(Scene.Block->Brush->Surfs.Num()));
    EXPECT_EQ(Scene.Model->Surfs(0).PolyFlags, 0x21u) << "toggle 0 keeps the flags";
    for (UModel* Each : {Scene.Model, Scene.Block->Brush})
    {
        EXPECT_EQ(Each->Polys->Polygons(0).Texture, Scene.New);
        // The null entry must stay null, because only polygons that held the replaced texture are
        // changed.
        EXPECT_EQ(Each->Polys->Polygons(1).Texture, nullptr);
    }
}

FRESH_ENGINE_TEST(GameplaySurfaces, TheSameTextureOrAMissChangesOnlyHitTexture)
{
    FSurfaceScene Scene;
    // A third texture makes an untouched HitTexture distinguishable from one set to null, Old or
    // New.
    UTexture* Marker = MakeFixtureObject<UTexture>("Marker");
    Scene.Tracer->HitTexture = Marker;
    // The end at x = 100 is still inside the room, short of the wall at 256, so there is no
    // surface to take a texture from.
    Scene.Set(FVector(100, 0, 0), Scene.New, true, 1);
    EXPECT_EQ(Scene.Tracer->HitTexture, Marker) << "a line that meets nothing";
    EXPECT_EQ(Scene.Get(FVector(100, 0, 0)), nullptr);
    Scene.Set(FVector(600, 10, 5), Scene.Old, true, 1);
    EXPECT_EQ(Scene.Tracer->HitTexture, Scene.Old);
    EXPECT_TRUE(Scene.Holding(*Scene.Model, Scene.New).empty());
    // Both calls passed toggle 1, so zero flags here show that neither the miss nor the identical
    // texture reached the toggling step.
    for (int32_t i = 0; i < Scene.Model->Surfs.Num(); i++)
        EXPECT_EQ(Scene.Model->Surfs(i).PolyFlags, 0u);
    EXPECT_EQ(Scene.Get(FVector(600, 10, 5)), Scene.Old);
}

// The test host's client, its viewport with a recording device, and the engine's audio.
struct FEngineScene : FGameplayScene
{
    // Client and audio are created but not yet attached to the engine. Each test attaches them
    // when it needs them, which lets it check the answers without them first.
    UTestClient* Client = MakeTestHostObject<UTestClient>(UObject::GetTransientPackage(), "Client");
    UTestAudio* Audio = MakeTestHostObject<UTestAudio>(UObject::GetTransientPackage(), "Audio");
    AActor* Caller = Actor("Caller");

    int32_t RendererFlags()
    {
        return Call<int32_t>(Caller, FScriptAssembler().Native(ENGINE_NATIVE_AActor_GetRendererFlags).EndParms());
    }
    UBOOL FastForward(bool bOn)
    {
        FScriptAssembler Code;
        Code.Native(ENGINE_NATIVE_AActor_FastForward);
        bOn ? Code.True() : Code.False();
        return Call(Caller, Code.EndParms());
    }
};

FRESH_ENGINE_TEST(GameplaySurfaces, RendererFlagsComeFromTheDeviceAndTheClient)
{
    FEngineScene Scene;
    EXPECT_EQ(Scene.RendererFlags(), 0) << "no client";
    Scene.Level->Engine->Client = Scene.Client;
    EXPECT_EQ(Scene.RendererFlags(), 0) << "no viewport";
    // The client is passed as the outer object, and the check that follows relies on the new
    // viewport then appearing in the client's list.
    UTestViewport* Viewport = MakeTestHostObject<UTestViewport>(Scene.Client, "Viewport");
    ASSERT_EQ(Scene.Client->Viewports.Num(), 1);
    EXPECT_EQ(Scene.RendererFlags(), 0) << "no device";
    Viewport->RenDev = MakeTestHostObject<UTestRenderDevice>(Viewport, "Device");
    struct FCase
    {
        int32_t Capabilities, Shadows, Decals, Expected;
    };
    // A nonzero Decals adds 4, whatever its size: 1 + 4 = 5 with Decals 1, and 2 + 4 = 6 with
    // Decals 7. The rest is 1 in the rows with zero capabilities and shadows, and 2 in the rows
    // with capabilities 3 and shadows 1 or 2.
    for (const FCase& Case : {FCase{0, 0, 1, 5}, FCase{0, 0, 0, 1}, FCase{3, 1, 0, 2}, FCase{3, 2, 7, 6}})
    {
        Viewport->RenDev->CapabilityWords[0] = Case.Capabilities;
        Scene.Client->ProjectedShadows = Case.Shadows;
        Scene.Client->Decals = Case.Decals;
        EXPECT_EQ(Scene.RendererFlags(), Case.Expected) << Case.Capabilities << Case.Shadows << Case.Decals;
    }
}

FRESH_ENGINE_TEST(GameplaySurfaces, FastForwardAnswersThePreviousFlagAndSilencesTheAudioWhenSwitchedOn)
{
    FEngineScene Scene;
    Scene.Caller->SetFlags(RF_TraceScript);
    const size_t First = Scene.Log.Texts.size();
    // This first call is made while the engine has no audio, so the flag has to be set without
    // one.
    EXPECT_FALSE(Scene.FastForward(true));
    EXPECT_TRUE(Scene.Level->Engine->FastForward);
    Scene.Level->Engine->Audio = Scene.Audio;
    UTestViewport* Listener = MakeTestHostObject<UTestViewport>(Scene.Client, "Listener");
    Scene.Audio->Viewport = Listener;
    EXPECT_TRUE(Scene.FastForward(true)) << "the second call sees the first";
    EXPECT_EQ(Scene.Audio->ViewportSettings, 1);
    EXPECT_EQ(Scene.Audio->Viewport, Listener) << "its own viewport again";
    EXPECT_TRUE(Scene.FastForward(true));
    EXPECT_EQ(Scene.Audio->ViewportSettings, 2) << "each switch on stops the sounds";
    EXPECT_TRUE(Scene.FastForward(false));
    EXPECT_EQ(Scene.Audio->ViewportSettings, 2) << "switching off leaves them";
    EXPECT_FALSE(Scene.Level->Engine->FastForward);
    // The traced value is the answer, that is the flag before the call, not the one requested.
    // Switching off therefore logs 1 as well.
    EXPECT_EQ(Scene.TracesFrom(First), (FNames{"execFastForward (0)", "execFastForward (1)", "execFastForward (1)",
                                               "execFastForward (1)"}));
}

FRESH_ENGINE_TEST(GameplaySurfaces, GetMapTitleCopiesTheLevelName)
{
    FEngineScene Scene;
    Scene.Info->LevelName = "Harbour at Dusk";
    Scene.Caller->SetFlags(RF_TraceScript);
    const size_t First = Scene.Log.Texts.size();
    const auto Title = Scene.Call<FString>(Scene.Caller, FScriptAssembler().Native(ENGINE_NATIVE_AActor_GetMapTitle).EndParms());
    EXPECT_STREQ(*Title, "Harbour at Dusk");
    EXPECT_EQ(Scene.TracesFrom(First), (FNames{"execGetMapTitle (Harbour at Dusk)"}));
}

// A beam in its mode with eight pool pieces in the first slots of its section list.
struct FBeamScene : FGameplayScene
{
    AZETH_BeamFX* Beam = SpawnNamed<AZETH_BeamFX>(Concrete<AZETH_BeamFX>("GpBeam"), "Beam", FVector());
    // Holds the same pieces by index as the beam's list, so a piece stays reachable after a test
    // empties its slot.
    std::vector<UZETH_MultiMesh*> Sections;

    FBeamScene()
    {
        // The update acts only in this mode; the last step of the range test switches to 2 and
        // expects nothing to move.
        Beam->Physics = 39;
        Beam->MultiMesh = static_cast<UZETH_MultiMesh*>(
            UObject::ConstructObject(UZETH_MultiMesh::StaticClass(), Beam, NAME_None, 0, nullptr, GError));
        for (int32_t i = 0; i < 8; i++)
        {
            Sections.push_back(UZETH_MultiMesh::AllocElement(Beam->MultiMesh, Beam));
            Beam->BeamSectionList[i] = Sections.back();
        }
        Beam->BeamOrigin = FVector(-40, 12.5f, 3);
        Beam->BeamSectionAxesX = FVector(10, 0.5f, -0.25f);
        Beam->BeamRotation = FRotator(1000, 16384, 77);
        Beam->BeamSectionColorFilter = FVector(1, 0.5f, 0.25f);
        Beam->SectionAxisScale = FVector(1, 2, 3);
        Beam->SectionAxisYZRandomFactor = 0.5f;
        Beam->WaveLength = 0.013f;
        Beam->WaveAmplitude = 0.4f;
        Beam->WaveStartOffset = 1.5f;
        Beam->WaveTravelVelocity = 30.f;
    }
    void Update(float DeltaTime)
    {
        Call(Beam, FScriptAssembler().Native(ENGINE_NATIVE_AActor_UpdateBeamSections).FloatConst(DeltaTime).EndParms());
    }
};

// Comparing bit patterns demands exact agreement, with no tolerance. The zero padding keeps each
// value at eight characters, which the trimming of rows in the model test depends on.
std::string Bits(float Value)
{
    char Text[16];
    std::snprintf(Text, sizeof(Text), "%08x", std::bit_cast<uint32_t>(Value));
    return Text;
}

FRESH_ENGINE_TEST(GameplaySurfaces, BeamSectionsAgreeWithTheFloatModel)
{
    FBeamScene Scene;
    // The first index is included and the last is not, so slots 2 to 6 are updated and slot 7
    // serves as the untouched neighbour.
    Scene.Beam->BeamSectionIndexFirst = 2;
    Scene.Beam->BeamSectionIndexLast = 7;
    // The model is given the same starting roll, as the 100 after the range in its arguments.
    Scene.Sections[2]->Rotation.Roll = 100;
    Scene.Beam->BeamSectionList[4] = nullptr; // an empty slot draws nothing and is passed over
    // A recognisable position on the detached piece shows later that the update did not reach it
    // by another way than the list.
    Scene.Sections[4]->Location = FVector(5, 5, 5);
    // The seed must be set right before the update and match the 4242 passed to the model, or the
    // random draws would differ.
    appRandSeed(4242);
    Scene.Update(0.05f);
    char Arguments[512];
    const AZETH_BeamFX& B = *Scene.Beam;
    // Nine significant digits are enough to carry a float32 through text unchanged. The wave's
    // start offset is written as the literal 1.5 because the update has already moved the beam's
    // own field; reading it here would give the model the result instead of the input.
    std::snprintf(Arguments, sizeof(Arguments),
                  "4242 %.9g 2 7 100 %.9g %.9g %.9g %.9g %.9g %.9g %d %d %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g "
                  "1.5 30",
                  0.05f, B.BeamOrigin.X, B.BeamOrigin.Y, B.BeamOrigin.Z, B.BeamSectionAxesX.X, B.BeamSectionAxesX.Y,
                  B.BeamSectionAxesX.Z, B.BeamRotation.Pitch, B.BeamRotation.Yaw, B.BeamSectionColorFilter.X,
                  B.BeamSectionColorFilter.Y, B.BeamSectionColorFilter.Z, B.SectionAxisScale.X, B.SectionAxisScale.Y,
                  B.SectionAxisScale.Z, B.SectionAxisYZRandomFactor, B.WaveLength, B.WaveAmplitude);
    // The model takes every slot as present: with slot 4 empty it gives slot 5 the draw of slot 4.
    const FToolResult Model = RunPythonTool("beam_oracle.py", Arguments);
    ASSERT_EQ(Model.ExitCode, 0) << Model.Output;
    std::vector<std::string> Lines;
    // Splits at newlines; text after the last newline is not counted as a line.
    for (size_t Start = 0, End; (End = Model.Output.find('\n', Start)) != std::string::npos; Start = End + 1)
        Lines.push_back(Model.Output.substr(Start, End - Start));
    // One line for the wave offset and one for each of the slots 2 to 6. The line of slot i is
    // therefore Lines[i - 1].
    ASSERT_EQ(Lines.size(), 6u) << Model.Output;
    EXPECT_EQ(Lines[0], "offset " + Bits(B.WaveStartOffset));
    // Field order and spacing have to match the model's output exactly, since whole rows are
    // compared as text.
    auto Row = [&](int32_t i) {
        const UZETH_MultiMesh& S = *Scene.Sections[i];
        return std::to_string(i) + " " + Bits(S.Location.X) + " " + Bits(S.Location.Y) + " " + Bits(S.Location.Z) +
               " " + std::to_string(S.Rotation.Pitch) + " " + std::to_string(S.Rotation.Yaw) + " " +
               std::to_string(S.Rotation.Roll) + " " + Bits(S.ColorFilter.X) + " " + Bits(S.ColorFilter.Y) + " " +
               Bits(S.ColorFilter.Z) + " " + Bits(S.AxisScale.X) + " " + Bits(S.AxisScale.Y) + " " +
               Bits(S.AxisScale.Z);
    };
    EXPECT_EQ(Row(2), Lines[1]);
    EXPECT_EQ(Row(3), Lines[2]);
    EXPECT_EQ(Components(Scene.Sections[4]->Location), Components(FVector(5, 5, 5))) << "the empty slot's piece";
    // Slots 5 and 6 took the draws the model gave slots 4 and 5: compare all but the scales.
    for (int32_t i : {5, 6})
        EXPECT_EQ(Row(i).substr(0, Row(i).size() - 18), Lines[i - 1].substr(0, Lines[i - 1].size() - 18)) << i;
    EXPECT_EQ(Scene.Sections[7]->Rotation.Roll, 0) << "past the range";
}

FRESH_ENGINE_TEST(GameplaySurfaces, BeamSectionsOutsideTheListAreHeldToItAndAnEmptyRangeMovesOnlyTheWave)
{
    FBeamScene Scene;
    Scene.Beam->BeamSectionIndexFirst = 3;
    Scene.Beam->BeamSectionIndexLast = 3;
    // A copy of the object's raw bytes catches a write to any of its fields, not just to those the
    // update is known to set.
    const std::vector<uint8_t> Before(reinterpret_cast<uint8_t*>(Scene.Sections[3]),
                                      reinterpret_cast<uint8_t*>(Scene.Sections[3]) + sizeof(UZETH_MultiMesh));
    Scene.Update(0.1f);
    // The wave moves by time times velocity even with no section to update: 0.1 * 30 = 3, which
    // takes the offset from 1.5 to -1.5.
    EXPECT_FLOAT_EQ(Scene.Beam->WaveStartOffset, 1.5f - 0.1f * 30.f);
    EXPECT_EQ(std::memcmp(Before.data(), Scene.Sections[3], Before.size()), 0);

    Scene.Beam->BeamSectionIndexFirst = -50;
    Scene.Beam->BeamSectionIndexLast = 100000;
    Scene.Update(0.1f);
    EXPECT_EQ(Components(Scene.Sections[0]->Location), Components(Scene.Beam->BeamOrigin)) << "from slot 0";
    // With the range held to the list, slot 7 lies seven axis steps from the origin: (-40 + 70,
    // 12.5 + 3.5, 3 - 1.75) = (30, 16, 1.25).
    EXPECT_EQ(Components(Scene.Sections[7]->Location),
              Components(Scene.Beam->BeamOrigin + Scene.Beam->BeamSectionAxesX * 7.f));

    Scene.Beam->Physics = 2;
    // The position is cleared first, since the previous update left the piece at the beam's origin
    // and another run would put it there again unnoticed.
    Scene.Sections[0]->Location = FVector();
    Scene.Update(0.1f);
    EXPECT_EQ(Components(Scene.Sections[0]->Location), Components(FVector())) << "only in the beam's mode";
}
}

namespace
{
// The trace lines: GetSurfaceTexture by whether it found a texture, SetSurfaceTexture (whether
// it changed a surface, met none or found the texture there already) and the beam's update
// "0"; GetRendererFlags none.
FRESH_ENGINE_TEST(GameplaySurfaces, TheNativesTraceTheirNamesAndResults)
{
    FSurfaceScene Scene;
    Scene.Tracer->SetFlags(RF_TraceScript);
    size_t First = Scene.Log.Texts.size();
    Scene.Get(FVector(600, 10, 5));
    Scene.Get(FVector(100, 0, 0));
    Scene.Set(FVector(600, 10, 5), Scene.New, false, 0);
    Scene.Set(FVector(100, 0, 0), Scene.New, false, 0);
    // This repeats the first replacement, so the surface already holds New and the call takes the
    // path that changes nothing.
    Scene.Set(FVector(600, 10, 5), Scene.New, false, 0);
    // Made with tracing on and before the comparison, so the exact list of five lines also proves
    // that this native adds none.
    Scene.Call<int32_t>(Scene.Tracer, FScriptAssembler().Native(ENGINE_NATIVE_AActor_GetRendererFlags).EndParms());
    EXPECT_EQ(Scene.TracesFrom(First), (FNames{"execGetSurfaceTexture (1)", "execGetSurfaceTexture (0)",
                                               "execSetSurfaceTexture (0)", "execSetSurfaceTexture (0)",
                                               "execSetSurfaceTexture (0)"}));

    FBeamScene Beam;
    Beam.Beam->SetFlags(RF_TraceScript);
    // The beam's scene has its own log, so the starting index has to be taken again from that one.
    First = Beam.Log.Texts.size();
    Beam.Update(0.1f);
    EXPECT_EQ(Beam.TracesFrom(First), (FNames{"execUpdateBeamSections (0)"}));
}
}
