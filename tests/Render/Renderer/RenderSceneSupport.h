// The renderer over a real map: a map of the BSP builder saved and loaded back as the physics
// maps are, a viewport of the test client whose recording device answers the renderer, the
// viewer at an eye of the test's choosing, and the Render package's renderer started on it.
// Used inside RENDER_TEST, which runs its body in a fresh process over the fixture game with
// Engine, TestGame and Render loaded.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "Client/ViewportTestSupport.h"
#include "Occlusion/VoOcclusion.h"
#include "Physics/PhysicsMapSupport.h"
#include "VoRender.h"

#define RENDER_TEST(Suite, Name)                                                                               \
    void Suite##Name##Body(FFixtureGame& Game);                                                                \
    TEST(Suite, Name)                                                                                          \
    {                                                                                                          \
        RunInFreshProcess([] {                                                                                 \
            FFixtureGame Game("Game");                                                                         \
            LoadPhysicsPackages(Game);                                                                         \
            ASSERT_EQ(Game.Load("Render"), "");                                                                \
            if (!::testing::Test::HasFatalFailure())                                                           \
            {                                                                                                  \
                EXPECT_EQ(FatalErrorOf([&] { Suite##Name##Body(Game); }), "");                                 \
            }                                                                                                  \
        });                                                                                                    \
    }                                                                                                          \
    void Suite##Name##Body([[maybe_unused]] FFixtureGame& Game)

// The show flags of a game view: portals and hidden surfaces as the game shows them, and the
// world surface pass.
inline constexpr int32_t GAME_SHOW_FLAGS = 0x800 | 0x8000;

// One draw entry as a test compares it.
struct FSeenSurface
{
    int32_t List;
    int32_t Surf;
    int32_t Zone;
    uint32_t PolyFlags;
    int32_t SavedPolys;
};

class FRenderScene
{
public:
    FRenderScene(const FFixtureGame& Game, const FPhysicsMap& Map, const FVector& InEye,
                 const FRotator& InRotation = FRotator())
        : Scene(Game, Map), Eye(InEye), Rotation(InRotation)
    {
        Client->Init(Engine.Object);
        Viewport = KeepForTest(static_cast<UTestViewport*>(Client->NewViewport(FName("Viewport"))));
        Device = static_cast<UTestRenderDevice*>(Viewport->RenDev);
        Player->XLevel = Scene.Level;
        Player->Level = Scene.Info;
        Player->Location = Eye;
        Player->ViewRotation = Rotation;
        Player->FovAngle = 90.0f;
        Player->ShowFlags = GAME_SHOW_FLAGS;
        Player->Region.Zone = Scene.Info;
        Viewport->Actor = Player;
        Render = MakeFixtureObject<URender>("Render");
        Render->Init(nullptr);
    }

    UModel& Model() const { return *Scene.Level->Model; }

    // A master frame at the eye; the test finishes it.
    FSceneFrame* Master() { return Render->CreateMasterFrame(Viewport, Eye, Rotation, nullptr); }

    // The entries of a frame's three lists, list by list in list order.
    static std::vector<FSeenSurface> EntriesOf(const FSceneFrame& Frame)
    {
        std::vector<FSeenSurface> Seen;
        for (int32_t List = 0; List < FSceneFrame::NUM_DRAW_LISTS; List++)
        {
            for (const FDrawListEntry* Entry = Frame.DrawLists[List]; Entry; Entry = Entry->Next)
            {
                int32_t Polys = 0;
                for (const FSavedPolygon* Poly = Entry->SavedPolys; Poly; Poly = Poly->Next)
                    Polys++;
                Seen.push_back({List, Entry->SurfIndex, Entry->ZoneNumber, Entry->PolyFlags, Polys});
            }
        }
        return Seen;
    }

    // The surfaces of a frame's lists.
    static std::set<int32_t> SurfacesOf(const FSceneFrame& Frame)
    {
        std::set<int32_t> Surfaces;
        for (const FSeenSurface& Seen : EntriesOf(Frame))
            Surfaces.insert(Seen.Surf);
        return Surfaces;
    }

    // The surface of the node whose polygon lies in the plane through Point with the normal.
    int32_t SurfaceAt(const FVector& Normal, const FVector& Point) const
    {
        const UModel& M = Model();
        for (int32_t i = 0; i < M.Nodes.Num(); i++)
        {
            const FBspNode& Node = M.Nodes(i);
            const float W = Node.Plane.X * Point.X + Node.Plane.Y * Point.Y + Node.Plane.Z * Point.Z;
            if (Node.NumVertices && Node.Plane.X == Normal.X && Node.Plane.Y == Normal.Y &&
                Node.Plane.Z == Normal.Z && W == Node.Plane.W)
                return Node.Surf;
        }
        return -1;
    }

    FPhysicsLevel Scene;
    FVector Eye;
    FRotator Rotation;
    FStandIn<FRecordingEngine> Engine;
    UTestClient* Client = MakeTestHostObject<UTestClient>(UObject::GetTransientPackage(), "Client");
    UTestViewport* Viewport = nullptr;
    UTestRenderDevice* Device = nullptr;
    APlayerPawn* Player = MakeFixtureObject<APlayerPawn>("Player");
    URender* Render = nullptr;
};

// A map of the room, zone 1 inside (and any more zones of its boxes), zone 0 the level info's.
inline FPhysicsMap RoomMap(const char* Name, const FBspRoom& Room, int32_t Zones = 1)
{
    FPhysicsMap Map;
    Map.Name = Name;
    Map.Room = Room;
    Map.Room.VisibleFacesOnly = true;
    for (int32_t i = 0; i <= Zones; i++)
    {
        FPhysicsZone Zone;
        Zone.Number = static_cast<uint8_t>(i);
        Map.Zones.push_back(Zone);
    }
    return Map;
}
