// The traced scene as the renderer fills it: the two-zone room with a lift (a mover), a lit
// wall of a see-through texture, a cube and a level-of-detail grid, drawn through the renderer
// into RB with traced shadows on. RB is handed the surface and mesh records of what was drawn,
// and the scene, mask, bounce and first-frame lines name exactly what the room holds.
#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../Render/MeshRenderSupport.h"
#include "TracedSceneSupport.h"
#include "VoMovingBrushTracker.h"

namespace
{
// A test whose body runs in a fresh process over the fixture game with Engine, TestGame and
// Render loaded, RB's options in the ini.
#define TRACED_RENDER_TEST(Suite, Name)                                                                        \
    void Suite##Name##Body(FFixtureGame& Game);                                                                \
    TEST(Suite, Name)                                                                                          \
    {                                                                                                          \
        RunInFreshProcess([] {                                                                                 \
            FFixtureGame Game("Game", std::string("[") + RB_SECTION + "]\r\n");                                \
            LoadPhysicsPackages(Game);                                                                         \
            ASSERT_EQ(Game.Load("Render"), "");                                                                \
            if (!::testing::Test::HasFatalFailure())                                                           \
            {                                                                                                  \
                EXPECT_EQ(FatalErrorOf([&] { Suite##Name##Body(Game); }), "");                                 \
            }                                                                                                  \
        });                                                                                                    \
    }                                                                                                          \
    void Suite##Name##Body([[maybe_unused]] FFixtureGame& Game)

constexpr float LIGHT_RADIUS_BYTE = 20;

FPhysicsMap TracedRoomMap()
{
    FPhysicsMap Map = RoomMap("TracedRoom", TwoZoneRoom(), 2);
    FPhysicsMover Lift;
    Lift.Location = FVector(-250, 150, -96);
    Lift.Half = FVector(32, 32, 32);
    Lift.KeyPos = {FVector(), FVector(0, 0, 64)};
    Lift.KeyRot = {FRotator(), FRotator()};
    Map.Movers.push_back(Lift);
    return Map;
}

// The renderer's scene over the room with RB as its viewport's device, started on a window of
// SDL's dummy driver that names the viewport.
struct FTracedRoom
{
    FWorldCache Cache;
    FRenderScene Scene;
    SDL_Window* Window = nullptr;
    URecordingBackend* Device = nullptr;

    explicit FTracedRoom(const FFixtureGame& Game) : Scene(Game, TracedRoomMap(), FVector(-480, 0, -32))
    {
        Scene.Scene.Info->Brightness = 1.0f;
        Scene.Client->NoLighting = 0;
        Scene.Client->TextureDetail = 0;
        Scene.Player->RendMap = 5;
        Scene.Viewport->SizeX = 640;
        Scene.Viewport->SizeY = 480;
        SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "dummy");
        EXPECT_TRUE(SDL_InitSubSystem(SDL_INIT_VIDEO)) << SDL_GetError();
        Window = SDL_CreateWindow("Traced room", 640, 480, SDL_WINDOW_HIDDEN);
        SDL_SetPointerProperty(SDL_GetWindowProperties(Window), "Tessarc.Viewport", Scene.Viewport);
        Device = MakeBackend(Scene.Viewport);
        EXPECT_TRUE(Device->Init(Scene.Viewport, 640, 480, 4, 0));
        Device->TracedActive = 1;
        Device->RayTracedBounce = 2.0f;
        Scene.Viewport->RenDev = Device;
    }
    ~FTracedRoom()
    {
        Device->Exit();
        SDL_DestroyWindow(Window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    UModel& Model() { return Scene.Model(); }

    // One frame: the world, then each mesh actor, between Lock and Unlock.
    void DrawFrame(const std::vector<AActor*>& MeshActors)
    {
        const FPlane Neutral(0.5f, 0.5f, 0.5f, 0.0f), None(0, 0, 0, 0);
        Device->Lock(Neutral, None, None, 1, nullptr, nullptr);
        FSceneFrame* Frame = Scene.Master();
        UCanvas* Canvas = Scene.Viewport->Canvas;
        Canvas->FramePtr = Frame;
        FMemoryMark Mark(GMem);
        Scene.Render->PreRender(Frame);
        Scene.Render->DrawWorld(Frame);
        for (AActor* Actor : MeshActors)
        {
            FDynamicSprite Sprite;
            Sprite.Actor = Actor;
            Scene.Render->RenderMeshActor(&Sprite, Frame, Actor, nullptr, &Frame->WorldToView, nullptr, nullptr,
                                          0x4000);
        }
        Mark.Pop();
        Canvas->FramePtr = nullptr;
        Scene.Render->FinishMasterFrame();
        Device->Unlock(0);
    }

    AActor* MeshActor(const char* Name, const FVector& Location)
    {
        return MakeMeshActor(Name, Scene, Scene.Scene.Zone(1), Location);
    }
};

std::vector<std::string> TracedLines(const FFixtureGame& Game)
{
    std::vector<std::string> Lines;
    for (const std::string& Text : Game.Run.Log.Texts)
        if (Text.find("ray-traced") != std::string::npos || Text.find("bounce light") != std::string::npos)
            Lines.push_back(Text);
    return Lines;
}
}

// The room's lines name its 14 BSP triangles (two of them the see-through wall's), the lift's
// 12, the wall's mask, both zones' bounce and the frame's light and meshes; each lit surface
// drawn hands RB its record (the lamp, its normal, the wall's masking, its zone's bounce), each
// mesh its record with its group, and the meshes arrive in world coordinates.
TRACED_RENDER_TEST(TracedSceneRendered, TwoZoneRoomWithLiftAndMeshes)
{
    FTracedRoom Room(Game);
    UModel& Model = Room.Model();
    ALight* Lamp = NewSceneLight(Room.Scene, "TracedLamp", FVector(-300, -100, 60));
    Lamp->bStatic = 1;
    Lamp->LightRadius = static_cast<uint8_t>(LIGHT_RADIUS_BYTE);
    UTexture* Wall = MakeWorldTexture("TracedWall");
    std::vector<uint8_t> Glassy(16 * 4, 127);
    UTexture* Glass = MakeTracedTexture("TracedGlass", TEXF_RGBA8, {{4, 4}}, {Glassy});
    int32_t BspTriangles = 0, GlassSurf = -1;
    for (int32_t n = 0; n < Model.Nodes.Num(); n++)
    {
        const FBspNode& Node = Model.Nodes(n);
        if (Room.Scene.Scene.Level->BrushTracker->IsDynamicSurface(Node.Surf))
            continue; // the lift's own polygons, which the level tracks in its BSP
        BspTriangles += std::max(Node.NumVertices - 2, 0);
        if (Node.NumVertices < 3 || GlassSurf >= 0)
            continue;
        const FVector& Corner = Model.Points(Model.Verts(Node.VertPool).PointIndex);
        if (Model.Vectors(Model.Surfs(Node.Surf).Normal).X < -0.5f && Corner.X < 0.0f)
            GlassSurf = Node.Surf; // the first zone's wall that faces the eye
    }
    ASSERT_GE(GlassSurf, 0);
    for (int32_t i = 0; i < Model.Surfs.Num(); i++)
    {
        FBspSurf& Surf = Model.Surfs(i);
        Surf.Texture = i == GlassSurf ? Glass : Wall;
        Surf.PolyFlags |= i == GlassSurf ? 0x2 : 0;
        FSurfLightMap Map;
        Map.FirstLight = Model.Lights.Num();
        Map.UScale = Map.VScale = 16.0f;
        Map.UClamp = Map.VClamp = 4;
        Model.Lights.AddItem(Lamp);
        Model.Lights.AddItem(nullptr);
        Surf.LightMap = Model.LightMaps.AddItem(Map);
    }

    UTexture* Skin = MakeWorldTexture("TracedSkin", 6);
    AActor* Cube = Room.MeshActor("TracedCube", FVector(-250, -80, -60));
    UMesh* CubeMesh = MakeFixtureObject<UMesh>("TracedCubeMesh");
    FillShapeMesh(*CubeMesh, CubeShape(), Skin);
    Cube->Mesh = CubeMesh;
    AActor* Grid = Room.MeshActor("TracedGrid", FVector(-200, 60, -40));
    ULodMesh* GridMesh = MakeFixtureObject<ULodMesh>("TracedGridMesh");
    FillLodMesh(*GridMesh, Skin);
    Grid->Mesh = GridMesh;
    Grid->Rotation = LOD_FACING_EYE;
    Room.Device->RayTracedAO = 1;
    Room.DrawFrame({Cube, Grid});

    const std::string Level = Room.Scene.Scene.Level->GetPathText();
    const std::vector<std::string> Expected = {
        "Recording: ray-traced shadows' mask of " + std::string(Glass->GetPathText()) + ": 4x4, 0% opaque",
        "Recording: ray-traced shadows' scene for " + Level + ": " + std::to_string(BspTriangles - 2) +
            " triangles of Bsp and 2 masked, 1 movers with 12 and 0 masked, 1 masked textures",
        "Recording: bounce light for " + Level + ": 2 zones, from " + std::to_string(BspTriangles) +
            " points, 1 lights and 2 textures",
        "Recording: ray-traced shadows' first frame of " + Level +
            ": 1 lights, 2 meshes with 20 triangles and 0 masked, 1 movers shown"};
    EXPECT_EQ(TracedLines(Game), Expected);

    const FTracedScene& Trace = *Room.Device->Trace;
    ASSERT_EQ(Trace.Movers.Num(), 1);
    EXPECT_EQ(Trace.Movers(0).Actor, Room.Scene.Scene.Mover(0));
    EXPECT_FLOAT_EQ(Trace.Movers(0).Transform[1][3], 150.0f);
    ASSERT_EQ(Trace.Meshes.Num(), 2);
    EXPECT_EQ(Trace.Meshes(0).Actor, Cube);
    EXPECT_EQ(Trace.Meshes(1).Actor, Grid);
    for (int32_t v = 0; v < Trace.Meshes(0).NumVertices; v++)
    {
        const FVector P = Trace.MeshGeometry.Vertices(Trace.Meshes(0).FirstVertex + v) - Cube->Location;
        EXPECT_LE(std::max({std::fabs(P.X), std::fabs(P.Y), std::fabs(P.Z)}), 16.01f) << "world coordinates";
    }

    const std::vector<FTraceSurfaceInfo>& Surfaces = Room.Device->SurfaceInfos;
    ASSERT_FALSE(Surfaces.empty());
    int32_t MaskedRecords = 0;
    for (const FTraceSurfaceInfo& Info : Surfaces)
    {
        EXPECT_EQ(Info.View.Origin.X, Room.Scene.Eye.X) << "the eye";
        EXPECT_EQ(Info.View.Origin.Z, Room.Scene.Eye.Z);
        EXPECT_NEAR(Info.View.ViewZ.X, 1.0f, 1e-6f) << "looking along +X";
        EXPECT_EQ(Info.Ignore, -1);
        EXPECT_EQ(Info.NumLights, 1);
        EXPECT_EQ(Info.Lights[0], 0);
        EXPECT_NEAR(Info.Normal.Size(), 1.0f, 1e-5f);
        MaskedRecords += Info.Masked;
        if (Info.Masked)
        {
            EXPECT_NEAR(Info.Normal.X, -1.0f, 1e-6f) << "the wall's normal in the world, facing the eye";
            EXPECT_NEAR(Info.Normal.Z, 0.0f, 1e-6f);
        }
        const bool ZoneOne = Info.Bounce.X == Trace.BounceColors[1].X * 2.0f;
        const bool ZoneTwo = Info.Bounce.X == Trace.BounceColors[2].X * 2.0f;
        EXPECT_TRUE(ZoneOne || ZoneTwo) << Info.Bounce.X;
    }
    EXPECT_EQ(MaskedRecords, 1) << "the see-through wall";
    const std::vector<FTraceMeshInfo>& Meshes = Room.Device->MeshInfos;
    ASSERT_EQ(Meshes.size(), 2u);
    EXPECT_EQ(Meshes[0].Group, 0);
    EXPECT_EQ(Meshes[1].Group, 1);
    EXPECT_EQ(Meshes[0].View.Origin.X, Room.Scene.Eye.X);

    const size_t Logged = TracedLines(Game).size();
    Room.DrawFrame({Cube, Grid});
    EXPECT_EQ(TracedLines(Game).size(), Logged) << "the level is built, and its first frame logged, once";
    EXPECT_EQ(Room.Device->MeshInfos.size(), 4u);
}
