// The canvas natives that draw the world into the HUD: one actor into the canvas's frame, one
// actor into a rectangle of it seen from the origin, and a whole sub-view (a portal) from
// another eye. Each leaves the canvas, its frame and the viewer as it found them, so that
// whatever script draws next sees the frame of the view. A rectangle of no pixels or a field of
// view the projection cannot take draws nothing and changes nothing.
#include "VoActor.h"
#include "VoCanvasPrivate.h"
#include "VoEngineNatives.h"
#include "VoMesh.h"
#include "VoPawnClasses.h"
#include "VoRenderDevice.h"
#include "VoSceneFrame.h"
#include "Y3DEngine.h"

namespace
{
constexpr int32_t WIREFRAME_RENDMAP = 1;

// The viewer, frame and renderer a canvas draws actors with; null when any is missing.
struct FCanvasView
{
    explicit FCanvasView(UObject* Context)
    {
        UCanvas& Canvas = *static_cast<UCanvas*>(Context);
        if (Canvas.Viewport && Canvas.Viewport->Actor && Canvas.FramePtr && Canvas.RenderPtr)
        {
            Viewport = Canvas.Viewport;
            Frame = Canvas.FramePtr;
            Render = Canvas.RenderPtr;
        }
    }
    explicit operator bool() const { return Frame != nullptr; }
    APlayerPawn& Viewer() const { return *Viewport->Actor; }

    UViewport* Viewport = nullptr;
    FSceneFrame* Frame = nullptr;
    URenderBase* Render = nullptr;
};

// Shows the actor to the renderer for one draw: hidden cleared, wire frame on request, the depth
// cleared on request. Afterwards the actor is hidden again (the canvas owns it: the world draw
// must not show it too) and the viewer's render map is back.
class FActorDrawScope
{
public:
    FActorDrawScope(const FCanvasView& InView, AActor& InActor, UBOOL WireFrame, UBOOL ClearZ)
        : View(InView), Actor(InActor), SavedRendMap(InView.Viewer().RendMap)
    {
        if (WireFrame)
            View.Viewer().RendMap = WIREFRAME_RENDMAP;
        Actor.bHidden = 0;
        if (ClearZ)
            View.Viewport->RenDev->ClearDepth(View.Frame);
    }
    ~FActorDrawScope()
    {
        Actor.bHidden = 1;
        View.Viewer().RendMap = SavedRendMap;
    }
    FActorDrawScope(const FActorDrawScope&) = delete;
    FActorDrawScope& operator=(const FActorDrawScope&) = delete;

private:
    const FCanvasView& View;
    AActor& Actor;
    int32_t SavedRendMap;
};

// What DrawClippedActor changes of a frame, put back when it ends: the size, the corner and both
// coordinate systems (the view would otherwise stay at the origin for every later draw and
// GetScreenCoords), then the projection computed again.
class FFrameRestoreScope
{
public:
    explicit FFrameRestoreScope(FSceneFrame& InFrame)
        : Frame(InFrame), X(InFrame.X), Y(InFrame.Y), OriginX(InFrame.OriginX), OriginY(InFrame.OriginY),
          WorldToView(InFrame.WorldToView), ViewToWorld(InFrame.ViewToWorld)
    {
    }
    ~FFrameRestoreScope()
    {
        Frame.X = X;
        Frame.Y = Y;
        Frame.OriginX = OriginX;
        Frame.OriginY = OriginY;
        Frame.WorldToView = WorldToView;
        Frame.ViewToWorld = ViewToWorld;
        Frame.ComputeProjection();
    }
    FFrameRestoreScope(const FFrameRestoreScope&) = delete;
    FFrameRestoreScope& operator=(const FFrameRestoreScope&) = delete;

private:
    FSceneFrame& Frame;
    int32_t X, Y, OriginX, OriginY;
    FCoords WorldToView, ViewToWorld;
};

bool HasSkeletalMesh(const AActor& Actor)
{
    return Actor.Mesh && Actor.Mesh->SkeletalMesh;
}

// The projection takes a field of view strictly between 0 and 180 degrees.
bool IsDrawableFov(int32_t Fov)
{
    return Fov > 0 && Fov < 180;
}
}

VO_ENGINE_NATIVE(UCanvas, DrawActor)
{
    P_GET_OBJECT(AActor, A);
    P_GET_UBOOL(WireFrame);
    P_GET_UBOOL(ClearZ);
    P_FINISH;
    const FCanvasView View(Context);
    if (!View || !A || A->bDeleteMe)
        return;
    FActorDrawScope Draw(View, *A, WireFrame, ClearZ);
    if (HasSkeletalMesh(*A))
        Y3DValidateMeshState(A);
    const UBOOL WasDrawnFromCanvas = A->bDrawnFromCanvas;
    A->bDrawnFromCanvas = 1;
    View.Render->DrawActor(View.Frame, A);
    A->bDrawnFromCanvas = WasDrawnFromCanvas;
}

VO_ENGINE_NATIVE(UCanvas, DrawClippedActor)
{
    P_GET_OBJECT(AActor, A);
    P_GET_UBOOL(WireFrame);
    P_GET_INT(X);
    P_GET_INT(Y);
    P_GET_INT(XB);
    P_GET_INT(YB);
    P_GET_UBOOL_OPTX(ClearZ, 0);
    P_FINISH;
    const FCanvasView View(Context);
    if (!View || !A || X <= 0 || Y <= 0)
        return;
    FSceneFrame& Frame = *View.Frame;
    FFrameRestoreScope Restore(Frame);
    Frame.X = X;
    Frame.Y = Y;
    Frame.OriginX = XB + UCanvas::MenuMargin;
    Frame.OriginY = YB;
    Frame.SetupCoords(FVector(0, 0, 0), FRotator(0, 0, 0));
    FActorDrawScope Draw(View, *A, WireFrame, ClearZ);
    View.Render->DrawActor(&Frame, A);
}

VO_ENGINE_NATIVE(UCanvas, DrawPortal)
{
    P_GET_INT(X);
    P_GET_INT(Y);
    P_GET_INT(XL);
    P_GET_INT(YL);
    P_GET_OBJECT(AActor, CamActor);
    P_GET_VECTOR(CamLocation);
    P_GET_ROTATOR(CamRotation);
    P_GET_INT_OPTX(FOV, 90);
    P_GET_UBOOL_OPTX(ClearZ, 1);
    P_FINISH;
    (void)CamActor; // script names the camera, but the portal is seen from CamLocation
    const FCanvasView View(Context);
    if (!View || XL <= 0 || YL <= 0 || !IsDrawableFov(FOV))
        return;
    APlayerPawn& Viewer = View.Viewer();
    const float SavedFov = Viewer.FovAngle;
    Viewer.FovAngle = float(FOV);
    FSceneFrame* NewNode = View.Render->CreateMasterFrame(View.Viewport, CamLocation, CamRotation, nullptr);
    check(NewNode);
    FSceneFrame* Portal = NewNode;
    Portal->OriginX = X + UCanvas::MenuMargin;
    Portal->OriginY = Y;
    Portal->X = XL;
    Portal->Y = YL;
    Portal->ComputeProjection();
    if (ClearZ && GRenderDevice)
        GRenderDevice->ClearDepth(Portal);
    View.Render->DrawWorld(Portal);
    View.Render->FinishMasterFrame();
    Viewer.FovAngle = SavedFov;
}
