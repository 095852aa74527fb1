// The canvas natives that draw the world into the HUD, run through script against the real
// renderer: what it draws of an actor shown for one canvas draw (so what it saw of the actor's
// hidden bit and the viewer's render map), and a portal's sub-view of a two-zone room drawn
// only inside its rectangle, with the canvas's frame and the viewer as before afterwards.
#include <cmath>
#include <cstring>

#include "../MeshRenderSupport.h"
#include "Client/CanvasTestSupport.h"
#include "State/VoRenderMemory.h"
#include "VoDrawList.h"
#include "VoTransformedPoint.h"
#include "VoEngineNatives.h"
#include "VoPawnClasses.h"

namespace
{
constexpr double LEVEL_TIME = 17.0;

FScriptAssembler& Flag(FScriptAssembler& A, bool Value)
{
    return Value ? A.True() : A.False();
}
} // namespace

RENDER_TEST(CanvasActorDraw, TheRendererSeesTheActorShownAndTheViewerAsAsked)
{
    struct FCase
    {
        const char* Name;
        bool Deleted, WireFrame, ClearZ, WasHidden;
        bool Drawn;
        int32_t Clears;
        UBOOL HiddenAfter;
    };
    const FCase Cases[] = {
        {"hidden before", false, false, false, true, true, 0, 1},
        {"visible before", false, false, false, false, true, 0, 1},
        {"wire frame", false, true, false, true, true, 0, 1},
        {"depth cleared", false, false, true, true, true, 1, 1},
        {"being deleted", true, true, true, false, false, 0, 0},
    };
    FMeshScene Scene(Game);
    Scene.Mesh(CubeShape());
    AActor& A = *Scene.Actor;
    A.XLevel->TimeSeconds = LEVEL_TIME;
    UCanvas* Canvas = Scene.Scene().Viewport->Canvas;
    UTestRenderDevice& Device = *Scene.Scene().Device;
    FKeepingDevice Warnings;
    FCanvasNativeCaller Caller(Canvas, Warnings);
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        A.LastRenderTime = -1.0f;
        A.bDeleteMe = Case.Deleted;
        A.bHidden = Case.WasHidden;
        Scene.Drawn.clear();
        Device.Records.clear();
        FScriptAssembler Args;
        Flag(Flag(Args.ObjectConst(&A), Case.WireFrame), Case.ClearZ);
        Canvas->RenderPtr = Scene.Scene().Render;
        Scene.InFrame([&](FSceneFrame&) { Caller.Call(ENGINE_NATIVE_UCanvas_DrawActor, Args); });
        Canvas->RenderPtr = nullptr;

        const bool Wired = !Device.RecordsOf("Draw3DLine").empty();
        EXPECT_EQ(!Scene.Drawn.empty() || Wired, Case.Drawn);
        EXPECT_EQ(Wired, Case.Drawn && Case.WireFrame) << "render map 1 while the wire frame draws";
        EXPECT_EQ(A.LastRenderTime, Case.Drawn ? float(LEVEL_TIME) : -1.0f) << "the hidden bit clear while drawn";
        EXPECT_EQ(int32_t(Device.RecordsOf("ClearDepth").size()), Case.Clears);
        EXPECT_EQ(Scene.Scene().Player->RendMap, 5);
        EXPECT_EQ(A.bHidden, Case.HiddenAfter);
        EXPECT_EQ(A.bDrawnFromCanvas, 0u);
    }
    A.bDeleteMe = 0;
}

namespace
{
// The room's two halves, zones 1 and 2, joined by a low passage; every surface textured.
struct FPortalRoom
{
    explicit FPortalRoom(const FFixtureGame& Game) : Scene(Game, RoomMap("PortalRoom", TwoZoneRoom(), 2), Eye)
    {
        UTexture* Texture = MakeWorldTexture("PortalWall");
        for (int32_t i = 0; i < Scene.Model().Surfs.Num(); i++)
            Scene.Model().Surfs(i).Texture = Texture;
        Scene.Scene.Info->Brightness = 1.0f;
        Scene.Player->RendMap = 5;
        Scene.Client->MenusAt4By3 = 0;
        UCanvas::MenuMargin = 0;
        UCanvas::TextShift = 0;
    }

    static inline const FVector Eye{-256, 0, 0};
    FKeepingDevice Warnings;
    FWorldCache Cache;
    FRenderScene Scene;
};

// How many points of a surface's polygons the device is handed lie in the frame, and how many
// outside: in the frame is within half its size of its centre, a hair of rounding aside.
struct FPointCount
{
    int32_t Inside = 0;
    int32_t Outside = 0;
};

void CountPoints(const FSurfaceFacet& Facet, const FSceneFrame& Frame, FPointCount& Count)
{
    constexpr float ROUNDING = 0.01f;
    const auto Within = [](float V, float Centre, float Half) { return std::fabs(V - Centre) <= Half + ROUNDING; };
    for (const FSavedPolygon* Poly = Facet.Polys; Poly; Poly = Poly->Next)
        for (int32_t i = 0; i < Poly->NumPts; i++)
        {
            const FTransformedPoint& P = *Poly->Points()[i];
            const bool In = Within(P.PixelX, Frame.PixelCenterX, Frame.HalfX) &&
                            Within(P.PixelY, Frame.PixelCenterY, Frame.HalfY);
            (In ? Count.Inside : Count.Outside)++;
        }
}

struct FFrameView
{
    int32_t X, Y, OriginX, OriginY;
    FVector Projection;
    float FovAngle;
};

FFrameView ViewOf(const FSceneFrame& Frame, const APlayerPawn& Viewer)
{
    return {Frame.X, Frame.Y, Frame.OriginX, Frame.OriginY, Frame.Projection, Viewer.FovAngle};
}

bool operator==(const FFrameView& A, const FFrameView& B)
{
    return A.X == B.X && A.Y == B.Y && A.OriginX == B.OriginX && A.OriginY == B.OriginY &&
           A.Projection.X == B.Projection.X && A.Projection.Y == B.Projection.Y &&
           A.Projection.Z == B.Projection.Z && A.FovAngle == B.FovAngle;
}
} // namespace

RENDER_TEST(CanvasActorDraw, APortalDrawsTheRoomInsideItsRectangleAndLeavesTheViewAsItWas)
{
    FPortalRoom Room(Game);
    FRenderScene& Scene = Room.Scene;
    Scene.Viewport->SizeX = 640;
    Scene.Viewport->SizeY = 480;
    FPointCount Points;
    Scene.Device->OnDrawSurface = [&](FSceneFrame* Frame, FSurfaceInfo&, FSurfaceFacet& Facet) {
        CountPoints(Facet, *Frame, Points);
    };
    URenderDevice* SavedDevice = GRenderDevice;
    GRenderDevice = Scene.Device;
    const int32_t EmptyStack = GRenderFrameStack.GetByteCount();
    FSceneFrame* Outer = Scene.Master();
    UCanvas* Canvas = Scene.Viewport->Canvas;
    Canvas->FramePtr = Outer;
    Canvas->RenderPtr = Scene.Render;
    const FFrameView Before = ViewOf(*Outer, *Scene.Player);
    std::vector<uint8_t> CanvasBefore(sizeof(UCanvas));
    std::memcpy(CanvasBefore.data(), static_cast<void*>(Canvas), sizeof(UCanvas));

    FCanvasNativeCaller Caller(Canvas, Room.Warnings);
    FScriptAssembler Args;
    Args.IntConst(40).IntConst(30).IntConst(200).IntConst(150).NoObject();
    Args.VectorConst(FPortalRoom::Eye.X, FPortalRoom::Eye.Y, FPortalRoom::Eye.Z).RotationConst(0, 0, 0);
    Args.IntConst(60).True();
    Caller.Call(ENGINE_NATIVE_UCanvas_DrawPortal, Args);

    EXPECT_GT(Points.Inside, 0) << "the room is seen through the portal";
    EXPECT_EQ(Points.Outside, 0);
    // Every draw in a frame is in the portal's; the new frame is first set up at the viewport's
    // size and told to the device (FrameHook) before the portal's size is given to it.
    for (const UTestRenderDevice::FRecord& Record : Scene.Device->Records)
    {
        if (Record.X == 0 || !std::strcmp(Record.Slot, "FrameHook"))
            continue;
        EXPECT_EQ(Record.OriginX, 40) << Record.Slot;
        EXPECT_EQ(Record.OriginY, 30) << Record.Slot;
        EXPECT_EQ(Record.X, 200) << Record.Slot;
        EXPECT_EQ(Record.Y, 150) << Record.Slot;
    }
    EXPECT_EQ(Scene.Device->RecordsOf("ClearDepth").size(), 1u) << "on the current render device";
    EXPECT_TRUE(ViewOf(*Outer, *Scene.Player) == Before);
    EXPECT_EQ(std::memcmp(CanvasBefore.data(), static_cast<void*>(Canvas), sizeof(UCanvas)), 0);
    // The portal's frame is nested in the outer one: its memory goes with the outer finish.
    EXPECT_EQ(Scene.Render->SceneCount, 1);
    EXPECT_GT(GRenderFrameStack.GetByteCount(), EmptyStack);
    Canvas->FramePtr = nullptr;
    Canvas->RenderPtr = nullptr;
    Scene.Render->FinishMasterFrame();
    EXPECT_EQ(GRenderFrameStack.GetByteCount(), EmptyStack);
    GRenderDevice = SavedDevice;
}
