// The traced scene of the hardware base over RB, with traced shadows switched on as a tracing
// backend would: the level part, masks, the frame's meshes and lights, the surface and mesh
// records, statistics and the bounce light.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "TextureFixtureSupport.h"
#include "TracedSceneSupport.h"
#include "Trace/VoTrace.h"
#include "VoBrushClasses.h"
#include "VoPolys.h"
#include "VoSurfaceInfo.h"
#include "VoTransformedPoint.h"
#include "VoZoneClasses.h"

// Nodes too small, of no surface, or of surfaces that cast no shadow stay out; points that two
// nodes share become one vertex; a node of more than 24 points keeps its first 24.
HARDWARE_TEST(TracedScene, LevelBuildSkipsNodesAndSharesPoints)
{
    FTracingBackend B;
    FTraceLevel Map("TracedLevel", B.Viewport.Scene.Info);
    const int32_t Plain = Map.Surface(0);
    const std::vector<int32_t> First = Map.Points(Square(0, 0, 64));
    Map.Node(Plain, First);
    const std::vector<int32_t> Extra = Map.Points({FVector(64, 64, 0), FVector(0, 64, 0)});
    Map.Node(Plain, {First[3], First[2], Extra[0], Extra[1]});
    Map.Node(Plain, Map.Points({FVector(0, 0, 0), FVector(1, 0, 0)}));
    Map.Node(99, Map.Points(Square(0, 0, 8)));
    for (uint32_t Flags : {0x1u, 0x4u, 0x40u, 0x4000000u})
        Map.Node(Map.Surface(Flags), Map.Points(Square(200, 0, 8)));
    Map.Node(Plain, Map.Points(Circle(30)));

    B.Begin(Map.Level);
    const FTracedScene& Trace = *B.Device->Trace;
    EXPECT_EQ(Trace.Level, Map.Level);
    EXPECT_EQ(Trace.LevelGeometry.NumOpaque(), 2 + 2 + 22);
    EXPECT_EQ(Trace.LevelGeometry.Vertices.Num(), 4 + 2 + 24);
    EXPECT_EQ(Trace.LevelGeometry.Opaque(6 + 0), 3) << "the second node's corners are the first's fourth";
    EXPECT_EQ(Trace.LevelGeometry.Opaque(6 + 1), 2) << "and third";
    EXPECT_TRUE(HasLine(Game, std::string("Recording: ray-traced shadows' scene for ") + Map.Level->GetPathText() +
                                  ": 26 triangles of Bsp and 0 masked, 0 movers with 0 and 0 masked, 0 masked textures"));
}

// Another level rebuilds the scene, and so does the first one drawn again; forgetting a level
// that is not traced changes nothing, forgetting the traced one empties the scene and tells the
// backend.
HARDWARE_TEST(TracedScene, LevelChangesAndForgetting)
{
    FTracingBackend B;
    FTraceLevel One("LevelOne", B.Viewport.Scene.Info), Two("LevelTwo", B.Viewport.Scene.Info);
    One.Node(One.Surface(0), One.Points(Square(0, 0, 8)));
    FTracedScene& Trace = *B.Device->Trace;
    const int32_t Start = Trace.Generation;
    B.Begin(One.Level);
    B.NextFrame();
    B.Begin(One.Level);
    EXPECT_EQ(Trace.Generation, Start + 1) << "the same level is not rebuilt";
    B.NextFrame();
    B.Begin(Two.Level);
    B.NextFrame();
    B.Begin(One.Level);
    EXPECT_EQ(Trace.Generation, Start + 3);
    EXPECT_EQ(Trace.LevelGeometry.NumOpaque(), 2);

    B.Device->ForgetTraceLevel(Two.Level);
    EXPECT_EQ(Trace.Generation, Start + 3);
    EXPECT_EQ(Trace.Level, One.Level);
    EXPECT_EQ(B.Device->CountOf("ForgetTraceScene"), 0u);
    B.Device->ForgetTraceLevel(One.Level);
    EXPECT_EQ(Trace.Generation, Start + 4);
    EXPECT_EQ(Trace.Level, nullptr);
    EXPECT_EQ(Trace.LevelGeometry.NumOpaque(), 0);
    EXPECT_FALSE(Trace.FrameBegun);
    EXPECT_EQ(B.Device->CountOf("ForgetTraceScene"), 1u);
}

// The first frame of a level is logged once at Unlock, before the backend's frame step.
HARDWARE_TEST(TracedScene, FirstFrameLoggedOnceAndStats)
{
    FTracingBackend B;
    FTraceLevel Map("FrameLevel", B.Viewport.Scene.Info);
    Map.Node(Map.Surface(0), Map.Points(Square(0, 0, 8)));
    AActor* Lamp = MakeLight("Lamp");
    B.Begin(Map.Level, {LightInfo(Lamp, FVector(0, 0, 50), 100)});
    FVector Vertices[3] = {FVector(0, 0, 0), FVector(1, 0, 0), FVector(0, 1, 0)};
    FTraceTriangle Tris[1] = {Triangle(0, 1, 2)};
    B.Device->AddTraceMesh(&B.Frame, Lamp, Vertices, 3, Tris, 1);
    char Stats[UHardwareRenderDevice::STATS_TEXT_BYTES];
    B.Device->GetStats(Stats);
    EXPECT_NE(std::string(Stats).find(" traced: lights=1 meshes=1 meshtris=1"), std::string::npos) << Stats;
    const std::string Line = std::string("Recording: ray-traced shadows' first frame of ") + Map.Level->GetPathText() +
                             ": 1 lights, 1 meshes with 1 triangles and 0 masked, 0 movers shown";
    B.NextFrame();
    EXPECT_TRUE(HasLine(Game, Line));
    EXPECT_EQ(B.Device->CountOf("TraceFrame"), 1u);
    B.Begin(Map.Level);
    B.NextFrame();
    EXPECT_EQ(std::count(Game.Run.Log.Texts.begin(), Game.Run.Log.Texts.end(), Line), 1);
    B.Device->TracedActive = 0;
    B.Device->GetStats(Stats);
    EXPECT_EQ(std::string(Stats).find("traced"), std::string::npos);
}

// The same mesh drawn twice for an actor is kept once; an actor's instances share the smallest
// index as their group; skipped flags and indices past the vertices drop triangles, and a mesh
// left with none keeps no vertices.
HARDWARE_TEST(TracedScene, MeshInstancesGroupsAndSkippedTriangles)
{
    FTracingBackend B;
    FTraceLevel Map("MeshLevel", B.Viewport.Scene.Info);
    B.Begin(Map.Level);
    AActor* First = MakeLight("FirstActor");
    AActor* Second = MakeLight("SecondActor");
    std::vector<FVector> Vertices = {FVector(5, 5, 5), FVector(6, 5, 5), FVector(5, 6, 5), FVector(5, 5, 6)};
    std::vector<FTraceTriangle> Tris = {Triangle(0, 1, 2), Triangle(0, 1, 3, 0x20000), Triangle(0, 1, 4),
                                        Triangle(-1, 1, 2), Triangle(1, 2, 3)};
    UHardwareRenderDevice& D = *B.Device;
    D.AddTraceMesh(&B.Frame, Second, Vertices.data(), 4, Tris.data(), 5);
    D.AddTraceMesh(&B.Frame, First, Vertices.data(), 4, Tris.data(), 5);
    std::vector<FVector> Near = Vertices;
    Near[0].X += 0.005f;
    D.AddTraceMesh(&B.Frame, First, Near.data(), 4, Tris.data(), 5);
    std::vector<FVector> Other = Vertices;
    Other[0].X += 1.0f;
    D.AddTraceMesh(&B.Frame, First, Other.data(), 4, Tris.data(), 5);
    for (uint32_t Flags : {0x1u, 0x4u, 0x40u, 0x20000u, 0x20000000u})
    {
        FTraceTriangle Skipped = Triangle(0, 1, 2, Flags);
        D.AddTraceMesh(&B.Frame, Second, Other.data(), 4, &Skipped, 1);
    }
    const FTracedScene& Trace = *D.Trace;
    ASSERT_EQ(Trace.Meshes.Num(), 3);
    EXPECT_EQ(Trace.Meshes(0).Group, 0);
    EXPECT_EQ(Trace.Meshes(1).Group, 1);
    EXPECT_EQ(Trace.Meshes(2).Group, 1);
    EXPECT_EQ(Trace.Meshes(2).FirstVertex, 8);
    EXPECT_EQ(Trace.Meshes(2).FirstOpaque, 4);
    EXPECT_EQ(Trace.Meshes(2).NumOpaque, 2);
    EXPECT_EQ(Trace.MeshGeometry.Vertices.Num(), 12);
    EXPECT_EQ(Trace.MeshGeometry.Opaque(3), 1) << "indices stay local to the instance";

    D.Unlock(0);
    D.AddTraceMesh(&B.Frame, First, Vertices.data(), 4, Tris.data(), 5);
    EXPECT_EQ(Trace.Meshes.Num(), 3) << "outside a frame nothing is added";
    B.Lock();
    EXPECT_EQ(Trace.Meshes.Num(), 0);
    D.AddTraceMesh(&B.Frame, First, Vertices.data(), 4, Tris.data(), 5);
    EXPECT_EQ(Trace.Meshes.Num(), 0) << "before the frame's SetTraceLevel nothing is added";
}

// A surface keeps its 16 strongest lights, strongest first; lights at or beyond their radius
// from its plane count only as cylinders; black and radius-0 lights never count.
HARDWARE_TEST(TracedScene, SurfaceLightsKeepTheStrongest)
{
    FTracingBackend B;
    FTraceLevel Map("SurfaceLevel", B.Viewport.Scene.Info);
    std::vector<FTraceLightInfo> Lights;
    std::vector<FTraceSurfaceLight> HandOver;
    auto Add = [&](FTraceLightInfo Light) {
        Lights.push_back(Light);
        HandOver.push_back(FTraceSurfaceLight{Light.Actor, static_cast<int32_t>(Lights.size()) * 10});
    };
    const std::string Names = "abcdefghijklmnopqrstu";
    for (int32_t i = 0; i < 17; i++)
        Add(LightInfo(MakeLight((std::string("L") + Names[i]).c_str()), FVector(0, 0, 10.0f + i), 100));
    Add(LightInfo(MakeLight("Black"), FVector(0, 0, 1), 100, FPlane(0, 0, 0, 0)));
    Add(LightInfo(MakeLight("NoRadius"), FVector(0, 0, 1), 0));
    FTraceLightInfo Far = LightInfo(MakeLight("Far"), FVector(0, 0, 100), 100);
    Add(Far);
    Far.Actor = MakeLight("Cylinder");
    Far.Effect = 17;
    Far.Color = FPlane(100, 0, 0, 0);
    Add(Far);
    B.Begin(Map.Level, Lights);

    FTextureInfo LightMap;
    FSurfaceInfo Surface;
    Surface.Level = Map.Level;
    Surface.LightMap = &LightMap;
    Surface.PolyFlags = 0x2;
    FSurfaceFacet Facet;
    Facet.MapCoords.ZAxis = FVector(0, 0, 2);
    B.Device->BeginTraceFrame(&B.Frame, nullptr, 3, HandOver.data(), static_cast<int32_t>(HandOver.size()));
    EXPECT_EQ(B.Device->SurfaceTraceData(B.Frame, Surface, Facet), 0x1001u);
    ASSERT_EQ(B.Device->SurfaceInfos.size(), 1u);
    const FTraceSurfaceInfo& Info = B.Device->SurfaceInfos[0];
    EXPECT_EQ(Info.NumLights, 16);
    EXPECT_EQ(Info.Lights[0], 20) << "the cylinder: 100 x 0.01 beats 1 x (1 - 10 / 100)";
    EXPECT_EQ(Info.Lights[1], 0);
    EXPECT_EQ(Info.Lights[15], 14) << "the 16th light (index 15) makes way only for a stronger one";
    EXPECT_EQ(Info.Baked[1], 10);
    EXPECT_EQ(Info.Masked, 1);
    EXPECT_EQ(Info.Ignore, -1);
    EXPECT_FLOAT_EQ(Info.Normal.Z, 1.0f);
    EXPECT_EQ(B.Device->SurfaceTraceData(B.Frame, Surface, Facet), 0u) << "the hand-over is consumed";

    B.Device->BeginTraceFrame(&B.Frame, nullptr, 3, nullptr, 0);
    EXPECT_EQ(B.Device->SurfaceTraceData(B.Frame, Surface, Facet), 0u) << "no light and no occlusion";
    B.Device->RayTracedAO = 1;
    B.Device->BeginTraceFrame(&B.Frame, nullptr, 3, nullptr, 0);
    EXPECT_EQ(B.Device->SurfaceTraceData(B.Frame, Surface, Facet), 0x1002u) << "occlusion alone";
    B.Device->BeginTraceFrame(&B.Frame, nullptr, 3, nullptr, 0);
    Surface.LightMap = nullptr;
    EXPECT_EQ(B.Device->SurfaceTraceData(B.Frame, Surface, Facet), 0u) << "an unlit surface";
}

// A mesh keeps its 4 best lights by their distance in the world, earlier ones ahead on equal
// scores; its record is made once while the colour scale stays, and again when it changes.
HARDWARE_TEST(TracedScene, MeshLightsAndRecordReuse)
{
    FTracingBackend B;
    FTraceLevel Map("MeshLightLevel", B.Viewport.Scene.Info);
    AActor* Lit = MakeLight("LitActor");
    Lit->Location = FVector(0, 0, 0);
    std::vector<FTraceLightInfo> Frame;
    std::vector<FTraceMeshLight> Entries;
    const float Distances[] = {50, 10, 50, 90, 20, 50, 5};
    for (int32_t i = 0; i < 7; i++)
    {
        AActor* Actor = MakeLight((std::string("MeshLight") + char('a' + i)).c_str());
        Frame.push_back(LightInfo(Actor, FVector(Distances[i], 0, 0), 100));
        FTraceMeshLight Entry;
        Entry.Actor = Actor;
        Entry.Location = FVector(999, 999, 999); // view space: not used for the choice
        Entry.Color = FVector(1, 0.5f, 0.25f);
        Entry.Radius = 100;
        Entry.NoBounce = i == 6;
        Entries.push_back(Entry);
    }
    Entries[3].Color = FVector(0, 0, 0);
    B.Begin(Map.Level, Frame);
    FTraceMeshLighting Lighting;
    Lighting.Actor = Lit;
    Lighting.Lights = Entries.data();
    Lighting.NumLights = 7;
    UHardwareRenderDevice& D = *B.Device;
    D.SetTraceLights(&B.Frame, &Lighting);
    ASSERT_TRUE(D.Trace->Mesh.Prepared);
    D.RenderState.Stages[0].Color = FPlane(0.5f, 1, 1, 1);
    EXPECT_EQ(D.MeshTraceData(0), 0x1001u);
    EXPECT_EQ(D.MeshTraceData(0), 0x1001u);
    EXPECT_EQ(D.MeshTraceData(0x400000), 0u) << "unlit polygons get no record";
    D.RenderState.Stages[0].Color = FPlane(1, 1, 1, 1);
    EXPECT_EQ(D.MeshTraceData(0), 0x1002u);
    ASSERT_EQ(B.Device->MeshInfos.size(), 2u);
    const FTraceMeshInfo& Info = B.Device->MeshInfos[0];
    EXPECT_EQ(Info.NumLights, 4);
    const int32_t Expected[4] = {6, 1, 4, 0};
    for (int32_t k = 0; k < 4; k++)
        EXPECT_EQ(Info.Lights[k], Expected[k]) << k;
    EXPECT_FLOAT_EQ(Info.Colors[1].X, 0.5f);
    EXPECT_FLOAT_EQ(Info.Colors[0].W, 1.0f);
    EXPECT_FLOAT_EQ(Info.Colors[1].W, 0.0f);
    EXPECT_EQ(Info.Group, -1);

    Lighting.NumLights = 0;
    D.SetTraceLights(&B.Frame, &Lighting);
    EXPECT_FALSE(D.Trace->Mesh.Prepared) << "no light and no occlusion";
    D.RayTracedAO = 1;
    D.SetTraceLights(&B.Frame, &Lighting);
    EXPECT_TRUE(D.Trace->Mesh.Prepared) << "occlusion alone";
}

// Masks: a texel is opaque by its palette entry's alpha (index 0 never), its own alpha, or its
// BC1 block's mode and code; a BC1 mip short of its blocks gives none.
TEST(TracedSceneMasks, TexelOpacityByFormat)
{
    FTextureFixture Rgba(1, TEXF_RGBA8, {{4, 4}}, [](int32_t, int32_t b) { return uint8_t(b % 4 == 3 ? 127 : 255); });
    TArray<uint32_t> Bits;
    Bits.AddZeroed(1);
    EXPECT_EQ(FillMaskBits(*Rgba.Info.Mips[0], Rgba.Info, Bits), 0) << "alpha 127 is see-through";
    EXPECT_EQ(Bits(0), 0u);

    FTextureFixture Palette(2, TEXF_P8, {{4, 4}}, [](int32_t, int32_t b) { return uint8_t(b < 2 ? 0 : b); });
    for (int32_t i = 0; i < 256; i++)
        Palette.Palette[i].A = 255;
    Palette.Palette[5].A = 127;
    Bits(0) = 0;
    EXPECT_EQ(FillMaskBits(*Palette.Info.Mips[0], Palette.Info, Bits), 13) << "index 0 and entry 5's alpha";
    EXPECT_EQ(Bits(0) & 0x23u, 0u);

    // Block 0: first colour above the second, every code 3, opaque; block 1: three-colour mode,
    // code 3 on texel 0 only.
    FTextureFixture Bc1(3, TEXF_DXT, {{8, 4}}, nullptr);
    const uint8_t Blocks[16] = {0x00, 0xF8, 0x1F, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,
                                0x1F, 0x00, 0x00, 0xF8, 0x03, 0x00, 0x00, 0x00};
    Bc1.Texels[0].assign(Blocks, Blocks + 16);
    Bc1.Mips[0]->DataPtr = Bc1.Texels[0].data();
    Bits(0) = 0;
    EXPECT_EQ(FillMaskBits(*Bc1.Info.Mips[0], Bc1.Info, Bits), 31);
    EXPECT_EQ(Bits(0) & (1u << 4), 0u);

    FTextureMip Short(0, 0, 1);
    Short.DataPtr = Short.Data.GetData();
    EXPECT_FALSE(MipHoldsTexels(Short, TEXF_DXT)) << "a 1 x 1 BC1 mip of one byte holds no block";
    EXPECT_TRUE(MipHoldsTexels(Short, TEXF_P8));
}

// The bounce light of a zone: its surfaces' texture colour (grey without one) times the zone's
// base light, averaged by area; fake backdrops and unlit surfaces give none; a bounce of 0 or
// less computes nothing.
HARDWARE_TEST(BounceLight, ZoneAmbientTimesGrey)
{
    FTracingBackend B;
    ALevelInfo* Info = B.Viewport.Scene.Info;
    Info->AmbientHue = 0;
    Info->AmbientSaturation = 255;
    Info->AmbientBrightness = 64;
    FTraceLevel Map("BounceLevel", Info);
    Map.Node(Map.Surface(0), Map.Points(Square(0, 0, 10)), 2);
    Map.Node(Map.Surface(0x80), Map.Points(Square(0, 0, 10)), 3);
    Map.Node(Map.Surface(0x400000), Map.Points(Square(0, 0, 10)), 4);
    B.Begin(Map.Level);
    EXPECT_EQ(B.Device->Trace->BounceLevel, nullptr) << "bounce 0: nothing computed";
    B.NextFrame();
    B.Device->ForgetTraceLevel(Map.Level);
    B.Device->RayTracedBounce = 2.0f;
    B.Begin(Map.Level);
    const FTracedScene& Trace = *B.Device->Trace;
    ASSERT_EQ(Trace.BounceLevel, Map.Level);
    const FPlane Ambient = MakeHueSatColor(0, 255, 64);
    EXPECT_FLOAT_EQ(Trace.BounceOf(2).X, 0.5f * std::min(1.0f, 0.5f * Ambient.X));
    EXPECT_FLOAT_EQ(Trace.BounceOf(2).Z, 0.5f * std::min(1.0f, 0.5f * Ambient.Z));
    EXPECT_EQ(Trace.BounceOf(3).X, 0.0f);
    EXPECT_EQ(Trace.BounceOf(4).X, 0.0f);
    EXPECT_EQ(Trace.BounceOf(64).X, 0.0f);
    EXPECT_TRUE(HasLine(Game, std::string("Recording: bounce light for ") + Map.Level->GetPathText() +
                                  ": 1 zones, from 2 points, 0 lights and 0 textures"));
}

// A light's colour at a point for the effects the bounce light treats apart.
TEST(BounceLightColor, EffectsAtAPoint)
{
    FTraceLightInfo Light;
    Light.Location = FVector(0, 0, 0);
    Light.Radius = 100;
    Light.Color = FPlane(1, 0.5f, 0, 0);
    const FVector Up(0, 0, 1);
    Light.Effect = 17;
    FVector C = BounceLightAt(Light, FVector(30, 40, 500), Up, 127);
    EXPECT_FLOAT_EQ(C.X, std::min(0.75f * 254.0f, 127.0f) * 0.007843138f) << "a cylinder ignores height";
    Light.Effect = 13;
    C = BounceLightAt(Light, FVector(0, 0, -50), Up, 255);
    EXPECT_FLOAT_EQ(C.Y, (1.02f - 0.5f) * 254.0f * 0.5f * 0.007843138f);
    Light.Effect = 14;
    EXPECT_EQ(BounceLightAt(Light, FVector(0, 0, 50), Up, 255).X, 0.0f) << "inside the shell";
    Light.Effect = 0;
    EXPECT_EQ(BounceLightAt(Light, FVector(0, 0, 101), Up, 255).X, 0.0f) << "beyond the radius";
    Light.Effect = 8;
    Light.Direction = FVector(0, 0, 1);
    Light.Cone = 128;
    EXPECT_EQ(BounceLightAt(Light, FVector(0, 0, -50), Up, 255).X, 0.0f) << "behind the spot";
    EXPECT_GT(BounceLightAt(Light, FVector(0, 0, 50), Up, 255).X, 0.0f);
}

// Vertex shares at a point on its plane (no specular from the eye at the point): a chosen light
// gives its share times the actor's scale; a light that is not chosen and bounces no light is
// what the trace leaves short, and its largest channel.
HARDWARE_TEST(TracedScene, VertexSharesOfChosenAndGoneLights)
{
    FTracingBackend B;
    FTraceLevel Map("ShareLevel", B.Viewport.Scene.Info);
    AActor* Lit = MakeLight("SharedActor");
    AActor* Chosen = MakeLight("ChosenLight");
    B.Begin(Map.Level, {LightInfo(Chosen, FVector(0, 0, 10), 100)});
    FTraceMeshLight Entries[2];
    Entries[0].Actor = Chosen;
    Entries[0].Location = FVector(0, 0, 10);
    Entries[0].Color = FVector(1, 0.5f, 0.25f);
    Entries[0].Radius = 100;
    Entries[1].Actor = MakeLight("GoneLight");
    Entries[1].Location = FVector(0, 0, 20);
    Entries[1].Color = FVector(1, 1, 1);
    Entries[1].Radius = 100;
    Entries[1].NoBounce = 1;
    FTraceMeshLighting Lighting;
    Lighting.Actor = Lit;
    Lighting.Ambient = FVector(0.1f, 0.1f, 0.1f);
    Lighting.Scale = 1.4f;
    Lighting.Lights = Entries;
    Lighting.NumLights = 2;
    UHardwareRenderDevice& D = *B.Device;
    D.SetTraceLights(&B.Frame, &Lighting);
    D.RenderState.Stages[0].Color = FPlane(1, 1, 1, 1);
    FTransVertex Point = {};
    Point.Normal = FPlane(0, 0, 2, 0);
    Point.Light = FPlane(0.5f, 0.5f, 0.5f, 0);
    FHardwareVertex Vertex = {};
    D.SetVertexShares(Vertex, Point);
    // Chosen: r 10, wrap (1 + 1)^2 - 1.5 = 2.5, x (1 - 10 / 100) = 2.25. Gone: 2.5 x 0.8 = 2.
    EXPECT_NEAR(Vertex.TraceShares[0], 2.25f * 1.4f, 1e-5f);
    EXPECT_NEAR(Vertex.TraceShort[0], 1.4f * (2.25f + 2.0f) + 0.1f - 0.5f - 1.4f * 2.0f, 1e-5f);
    EXPECT_NEAR(Vertex.TraceShort[2], 1.4f * (2.25f * 0.25f + 2.0f) + 0.1f - 0.5f - 1.4f * 2.0f, 1e-5f);
    EXPECT_NEAR(Vertex.TraceShort[3], 1.4f * 2.0f, 1e-5f);

    FHardwareVertex Flat = {};
    Point.Normal = FPlane(0, 0, 0, 0);
    D.SetVertexShares(Flat, Point);
    EXPECT_EQ(Flat.TraceShares[0], 0.0f) << "a point without a normal keeps its fields";
}

// A mover's polygons are kept in brush-local coordinates; each frame its transform follows the
// actor (the pre-pivot taken off the location) and it is shown unless hidden; a mover that
// appears later joins the list.
HARDWARE_TEST(TracedScene, MoversFollowTheirActors)
{
    FTracingBackend B;
    FTraceLevel Map("MoverLevel", B.Viewport.Scene.Info);
    auto MakeMover = [&](const char* Name) {
        AMover* Mover = MakeFixtureObject<AMover>(Name);
        UModel* Brush = MakeFixtureObject<UModel>((std::string(Name) + "Brush").c_str());
        Brush->Polys = MakeFixtureObject<UPolys>((std::string(Name) + "Polys").c_str());
        FPoly Poly;
        const std::vector<FVector> Corners = Square(0, 0, 16);
        for (const FVector& Corner : Corners)
            Poly.Vertices[Poly.NumVertices++] = Corner;
        Brush->Polys->Polygons.AddItem(Poly);
        Mover->Brush = Brush;
        Mover->MainScale = Mover->PostScale = FScale(FVector(1, 1, 1), 0.0f, 0);
        Mover->Location = FVector(100, 0, 0);
        Mover->PrePivot = FVector(10, 0, 0);
        Map.Level->Actors.AddItem(Mover);
        return Mover;
    };
    AMover* First = MakeMover("FirstMover");
    B.Begin(Map.Level);
    const FTracedScene& Trace = *B.Device->Trace;
    ASSERT_EQ(Trace.Movers.Num(), 1);
    EXPECT_EQ(Trace.Movers(0).Geometry.NumOpaque(), 2);
    EXPECT_FLOAT_EQ(Trace.Movers(0).Transform[0][0], 1.0f);
    EXPECT_FLOAT_EQ(Trace.Movers(0).Transform[0][3], 90.0f);
    EXPECT_EQ(Trace.Movers(0).Shown, 1);
    EXPECT_TRUE(HasLine(Game, std::string("Recording: ray-traced shadows' scene for ") + Map.Level->GetPathText() +
                                  ": 0 triangles of Bsp and 0 masked, 1 movers with 2 and 0 masked, 0 masked textures"));

    B.NextFrame();
    First->bHidden = 1;
    First->Location = FVector(50, 0, 0);
    MakeMover("LaterMover");
    B.Begin(Map.Level);
    ASSERT_EQ(Trace.Movers.Num(), 2);
    EXPECT_EQ(Trace.Movers(0).Shown, 0);
    EXPECT_FLOAT_EQ(Trace.Movers(0).Transform[0][3], 40.0f);
    EXPECT_EQ(Trace.Movers(1).Shown, 1);
    EXPECT_EQ(Trace.ShownMovers(), 1);
}

// A mover's transform takes its brush's points where the brush's own frame puts them in the
// world, whatever its turn, its two scales and its pre-pivot.
HARDWARE_TEST(TracedScene, MoverTransformMatchesTheBrushFrame)
{
    FTracingBackend B;
    FTraceLevel Map("MoverFrameLevel", B.Viewport.Scene.Info);
    struct FCase
    {
        const char* Name;
        FRotator Rotation;
        FScale MainScale, PostScale;
        FVector PrePivot;
    };
    const FScale Unit(FVector(1, 1, 1), 0.0f, 0);
    const FCase Cases[] = {
        {"turned a quarter about Z", FRotator(0, 16384, 0), Unit, Unit, FVector()},
        {"pitched and rolled", FRotator(3000, 0, -7000), Unit, Unit, FVector(8, -4, 2)},
        {"main scale", FRotator(0, 5000, 0), FScale(FVector(2, 0.5f, 3), 0.0f, 0), Unit, FVector(16, 0, 0)},
        {"post scale", FRotator(1000, 9000, 2000), Unit, FScale(FVector(1.5f, 1, 0.25f), 0.0f, 0), FVector(0, 5, 0)},
        {"both scales", FRotator(-4000, 300, 12000), FScale(FVector(0.5f, 2, 1), 0.0f, 0),
         FScale(FVector(1, 3, 2), 0.0f, 0), FVector(-6, 1, 9)},
    };
    std::vector<AMover*> Movers;
    for (const FCase& Case : Cases)
    {
        AMover* Mover = MakeFixtureObject<AMover>((std::string("FrameMover") + std::to_string(Movers.size())).c_str());
        Mover->Brush = MakeFixtureObject<UModel>((std::string("FrameBrush") + std::to_string(Movers.size())).c_str());
        Mover->Rotation = Case.Rotation;
        Mover->MainScale = Case.MainScale;
        Mover->PostScale = Case.PostScale;
        Mover->PrePivot = Case.PrePivot;
        Mover->Location = FVector(100, -50, 25);
        Map.Level->Actors.AddItem(Mover);
        Movers.push_back(Mover);
    }
    B.Begin(Map.Level);
    const FTracedScene& Trace = *B.Device->Trace;
    ASSERT_EQ(Trace.Movers.Num(), static_cast<int32_t>(std::size(Cases)));
    const FVector Points[] = {FVector(0, 0, 0), FVector(32, 0, 0), FVector(0, -16, 8), FVector(5, 7, -11)};
    for (size_t i = 0; i < Movers.size(); i++)
    {
        SCOPED_TRACE(Cases[i].Name);
        const FCoords BrushToWorld = Movers[i]->LocalToWorldCoords();
        const float(&Rows)[3][4] = Trace.Movers(static_cast<int32_t>(i)).Transform;
        for (const FVector& P : Points)
        {
            const FVector Want = P.TransformPointBy(BrushToWorld);
            const float Got[3] = {Rows[0][0] * P.X + Rows[0][1] * P.Y + Rows[0][2] * P.Z + Rows[0][3],
                                  Rows[1][0] * P.X + Rows[1][1] * P.Y + Rows[1][2] * P.Z + Rows[1][3],
                                  Rows[2][0] * P.X + Rows[2][1] * P.Y + Rows[2][2] * P.Z + Rows[2][3]};
            EXPECT_NEAR(Got[0], Want.X, 1e-3f);
            EXPECT_NEAR(Got[1], Want.Y, 1e-3f);
            EXPECT_NEAR(Got[2], Want.Z, 1e-3f);
        }
    }
}
