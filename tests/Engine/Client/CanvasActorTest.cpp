// The canvas natives that draw the world into the HUD: the frame they set up (as the recording
// device's depth clear sees it), and that the canvas, its frame, the viewer and the actor's bits
// are as the rules leave them afterwards. The renderer is the test host's, which draws nothing.
#include <gtest/gtest.h>

#include <cstring>

#include "CanvasTestSupport.h"
#include "VoEngineNatives.h"
#include "VoPawnClasses.h"

namespace
{
// Adds a renderer and a hidden actor to the canvas scene. The field of view, RendMap and the
// frame's coordinates get distinct values here so that a native that fails to restore one of them
// shows up in the comparisons.
struct FActorScene : FCanvasScene
{
    UTestRender* Render = MakeFixtureObject<UTestRender>("Render");
    AActor* Statue = MakeFixtureObject<AActor>("Statue");

    FActorScene()
    {
        Player->FovAngle = 90.0f;
        Player->RendMap = 5;
        Frame.SetupCoords(FVector(100, 200, 300), FRotator(0, 16384, 0));
        Canvas->RenderPtr = Render;
        Statue->bHidden = 1;
    }
};

// Exact float equality is intended: the tests compare values passed through unchanged or computed
// twice by the same code.
bool SameVector(const FVector& A, const FVector& B)
{
    return A.X == B.X && A.Y == B.Y && A.Z == B.Z;
}

// Appends a bool constant and returns the assembler, so calls can nest. The innermost call runs
// first, which keeps the script arguments in left-to-right order.
FScriptAssembler& Flag(FScriptAssembler& A, bool Value)
{
    return Value ? A.True() : A.False();
}

// A null actor becomes the script's no-object constant.
FScriptAssembler& ActorArg(FScriptAssembler& A, AActor* Actor)
{
    return Actor ? A.ObjectConst(Actor) : A.NoObject();
}

// The frame's bytes, to show that a refused call changed nothing of it.
std::vector<uint8_t> BytesOf(const FSceneFrame& Frame)
{
    std::vector<uint8_t> Bytes(sizeof(FSceneFrame));
    std::memcpy(Bytes.data(), &Frame, sizeof(FSceneFrame));
    return Bytes;
}

// Each case gives the actor's bits before the call and what must hold after. The actor ends hidden
// even if it was visible, while bDrawnFromCanvas returns to its earlier value. For an actor being
// deleted nothing happens: no depth clear although one is asked for, and its hidden bit stays 0.
FRESH_ENGINE_TEST(CanvasActor, DrawActorHidesTheActorAfterAndPutsTheViewerBack)
{
    struct FCase
    {
        const char* Name;
        bool Deleted, WireFrame, ClearZ, WasHidden, WasDrawnFromCanvas;
        int32_t Clears;
        UBOOL HiddenAfter;
    };
    const FCase Cases[] = {
        {"plain", false, false, false, true, false, 0, 1},
        {"wire frame", false, true, false, true, false, 0, 1},
        {"clear depth", false, false, true, true, false, 1, 1},
        {"visible before", false, false, false, false, false, 0, 1},
        {"already from canvas", false, false, false, true, true, 0, 1},
        {"being deleted", true, true, true, false, false, 0, 0},
    };
    for (const FCase& Case : Cases)
    {
        // A new scene per case, because the device accumulates its records and the call changes
        // the actor's hidden bit.
        FActorScene Scene;
        FCanvasNativeCaller Caller(Scene);
        Scene.Statue->bDeleteMe = Case.Deleted;
        Scene.Statue->bHidden = Case.WasHidden;
        Scene.Statue->bDrawnFromCanvas = Case.WasDrawnFromCanvas;
        FScriptAssembler A;
        Flag(Flag(ActorArg(A, Scene.Statue), Case.WireFrame), Case.ClearZ);
        Caller.Call(ENGINE_NATIVE_UCanvas_DrawActor, A);

        const auto Clears = Scene.Device->RecordsOf("ClearDepth");
        ASSERT_EQ(int32_t(Clears.size()), Case.Clears) << Case.Name;
        if (Case.Clears)
        {
            EXPECT_EQ(Clears[0].X, 640) << Case.Name << ": the canvas's own frame";
        }
        EXPECT_EQ(Scene.Player->RendMap, 5) << Case.Name;
        EXPECT_EQ(Scene.Statue->bDrawnFromCanvas, UBOOL(Case.WasDrawnFromCanvas)) << Case.Name;
        EXPECT_EQ(Scene.Statue->bHidden, Case.HiddenAfter) << Case.Name << ": hidden after, also when visible before";
    }
}

// Appends the arguments in the order the native reads them: actor, wire frame (true in each call),
// size X and Y, corner XB and YB, then the depth clear.
FScriptAssembler ClippedArgs(AActor* Actor, int32_t X, int32_t Y, int32_t XB, int32_t YB, bool ClearZ)
{
    FScriptAssembler A;
    ActorArg(A, Actor).True().IntConst(X).IntConst(Y).IntConst(XB).IntConst(YB);
    Flag(A, ClearZ);
    return A;
}

// Asks for a 120 by 90 area at corner (10, 20) with a menu margin of 80. The margin moves only the
// horizontal origin, so the clear is seen at 10 + 80 = 90 across and 20 down. The depth clear
// serves as the probe, as it records the frame in force while the actor is drawn.
FRESH_ENGINE_TEST(CanvasActor, DrawClippedActorDrawsFromTheOriginAndPutsTheWholeFrameBack)
{
    FActorScene Scene;
    FCanvasNativeCaller Caller(Scene);
    UCanvas::MenuMargin = 80;
    const std::vector<uint8_t> Before = BytesOf(Scene.Frame);
    Caller.Call(ENGINE_NATIVE_UCanvas_DrawClippedActor, ClippedArgs(Scene.Statue, 120, 90, 10, 20, true));

    // The depth is cleared in the frame set up for the actor.
    const auto Clears = Scene.Device->RecordsOf("ClearDepth");
    ASSERT_EQ(Clears.size(), 1u);
    EXPECT_EQ(Clears[0].X, 120);
    EXPECT_EQ(Clears[0].Y, 90);
    EXPECT_EQ(Clears[0].OriginX, 90) << "the menu margin is added";
    EXPECT_EQ(Clears[0].OriginY, 20);
    EXPECT_EQ(Scene.Player->RendMap, 5);
    EXPECT_EQ(Scene.Statue->bHidden, 1u);
    // Size, corner, both coordinate systems and the projection: the frame of the view again.
    EXPECT_TRUE(BytesOf(Scene.Frame) == Before);
    // MenuMargin is a static member of UCanvas, so its value would outlive this scene.
    UCanvas::MenuMargin = 0;
}

// Covers a zero or negative size, and fields of view of 0, 180 and below 0; both 0 and 180
// themselves are refused. One scene serves all the calls, since refused calls must leave nothing
// behind for the next.
FRESH_ENGINE_TEST(CanvasActor, ClippedActorOrPortalWithoutPixelsOrWithABadFieldOfViewDrawsNothing)
{
    FActorScene Scene;
    FCanvasNativeCaller Caller(Scene);
    const std::vector<uint8_t> Before = BytesOf(Scene.Frame);
    // These calls and the portals below all ask for a depth clear, so one that got past the checks
    // would leave a record even though the renderer draws nothing.
    for (const auto& [X, Y] : {std::pair{0, 90}, std::pair{120, 0}, std::pair{-5, 90}})
        Caller.Call(ENGINE_NATIVE_UCanvas_DrawClippedActor, ClippedArgs(Scene.Statue, X, Y, 10, 20, true));
    struct FPortal
    {
        int32_t XL, YL, Fov;
    };
    for (const FPortal& Portal : {FPortal{0, 150, 90}, FPortal{200, -1, 90}, FPortal{200, 150, 0},
                                  FPortal{200, 150, 180}, FPortal{200, 150, -30}})
    {
        FScriptAssembler A;
        A.IntConst(40).IntConst(30).IntConst(Portal.XL).IntConst(Portal.YL).NoObject().VectorConst(0, 0, 0);
        A.RotationConst(0, 0, 0).IntConst(Portal.Fov).True();
        Caller.Call(ENGINE_NATIVE_UCanvas_DrawPortal, A);
    }
    EXPECT_EQ(Scene.Render->WorldDraws, 0);
    EXPECT_EQ(Scene.Device->RecordsOf("ClearDepth").size(), 0u);
    EXPECT_TRUE(BytesOf(Scene.Frame) == Before);
    EXPECT_EQ(Scene.Player->FovAngle, 90.0f);
    EXPECT_EQ(Scene.Statue->bHidden, 1u);
}

// Draws a 200 by 150 portal at (40, 30) with a field of view of 60, from a viewer whose own is 90.
// Run with and without the depth clear: the world is drawn once either way, and only the clear's
// record differs.
FRESH_ENGINE_TEST(CanvasActor, DrawPortalDrawsAMasterFrameInTheRectangleAndKeepsTheFieldOfView)
{
    for (const bool ClearZ : {true, false})
    {
        FActorScene Scene;
        FCanvasNativeCaller Caller(Scene);
        // The global device is swapped for the recording one during the call and put back at the
        // end of each pass.
        URenderDevice* SavedDevice = GRenderDevice;
        GRenderDevice = Scene.Device;
        UCanvas::MenuMargin = 16;
        FScriptAssembler A;
        // Argument order: corner, size, actor (none here), location, rotation, field of view, then
        // the depth clear.
        A.IntConst(40).IntConst(30).IntConst(200).IntConst(150).NoObject().VectorConst(5, 6, 7);
        A.RotationConst(0, 8192, 0).IntConst(60);
        Flag(A, ClearZ);
        const std::vector<uint8_t> Before = BytesOf(Scene.Frame);
        Caller.Call(ENGINE_NATIVE_UCanvas_DrawPortal, A);

        EXPECT_EQ(Scene.Render->WorldDraws, 1);
        EXPECT_EQ(Scene.Render->Finishes, 1);
        EXPECT_TRUE(SameVector(Scene.Render->LastLocation, FVector(5, 6, 7)));
        // The test renderer keeps the frame it was given, which allows a look at it after the
        // native has returned. Its origin is 40 + 16 = 56 across, and 30 down without a margin.
        const FSceneFrame& Portal = Scene.Render->Frame;
        EXPECT_EQ(Portal.OriginX, 56) << "the menu margin is added";
        EXPECT_EQ(Portal.OriginY, 30);
        EXPECT_EQ(Portal.X, 200);
        EXPECT_EQ(Portal.Y, 150);
        EXPECT_EQ(Portal.FloatX, 200.0f) << "the projection follows the new size";
        // Takes the viewport's settings, whose angle is the player's 90 again by now, and sets 60
        // in their place. Recomputing a copy of the portal's frame with them must give the same
        // projection; had the native projected with 90, the two would differ.
        FSceneViewSettings AtSixty = FSceneFrame::ViewSettingsOf(*Scene.Viewport);
        AtSixty.FovAngle = 60.0f;
        FSceneFrame Expected = Portal;
        Expected.ComputeProjection(AtSixty);
        EXPECT_TRUE(SameVector(Portal.Projection, Expected.Projection)) << "projected with the portal's field of view";
        const auto Clears = Scene.Device->RecordsOf("ClearDepth");
        ASSERT_EQ(Clears.size(), ClearZ ? 1u : 0u);
        if (ClearZ)
        {
            EXPECT_EQ(Clears[0].X, 200);
            EXPECT_EQ(Clears[0].OriginX, 56);
        }
        EXPECT_EQ(Scene.Player->FovAngle, 90.0f);
        // The portal needs a frame of its own: the canvas's frame must keep every byte, including
        // size, origin and projection.
        EXPECT_TRUE(BytesOf(Scene.Frame) == Before) << "the canvas's frame is not the portal's";
        UCanvas::MenuMargin = 0;
        GRenderDevice = SavedDevice;
    }
}
}
