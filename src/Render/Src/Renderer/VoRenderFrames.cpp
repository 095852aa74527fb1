// Scene frames: the master frame of a viewport frame, the child frames seen through portals
// (one per portal, widened as more of it is found), and the end of a master frame, which
// releases every frame and all they hold at once.
#include <algorithm>
#include <new>

#include "CoreGlobals.h"
#include "Light/VoLight.h"
#include "Raster/VoRaster.h"
#include "State/VoRenderMemory.h"
#include "VoLevel.h"
#include "VoModel.h"
#include "VoOutputDevice.h"
#include "VoPawnClasses.h"
#include "VoRender.h"
#include "VoSceneFrame.h"
#include "VoZoneClasses.h"

namespace
{
// The buffer lives on the frame stack and is never deleted singly; it goes when that stack is
// popped. The caller still has to initialise it.
FSpanBuffer* NewFrameSpans()
{
    return new (GRenderFrameStack.PushBytes(sizeof(FSpanBuffer), 8)) FSpanBuffer{};
}

// The plane is compared exactly, without tolerance, so a portal is found again only if its plane
// is passed with identical values.
bool IsSameChild(const FSceneFrame& Child, const FSceneFrame* Parent, const ULevel* Level, int32_t PortalSurf,
                 const FPlane& PortalPlane, int32_t StartZone)
{
    const FPlane& P = Child.PortalPlane;
    return Child.Level == Level && Child.PortalSurf == PortalSurf && Child.ParentFrame == Parent &&
           P.X == PortalPlane.X && P.Y == PortalPlane.Y && P.Z == PortalPlane.Z && P.W == PortalPlane.W &&
           Child.StartZone == StartZone;
}

// Narrows the frame's side slopes to a screen box; with Widen, a slope only grows.
void FitSlopes(FSceneFrame& Frame, const FScreenBox& Box, bool Widen)
{
    const float R = Frame.InvProjection.Z;
    // With HalfX 320 and R 1/320, a box from column 160 to 240 gives Left 0.5 and Right -0.25: at
    // depth Z the view X runs from -0.5 Z to -0.25 Z. A slope is negative when the box lies wholly
    // on the other side of the centre.
    const float Left = (Box.MinX - Frame.HalfX) * -R;
    const float Right = (Box.MaxX - Frame.HalfX) * R;
    const float Top = (Box.MinY - Frame.HalfY) * -R;
    const float Bottom = (Box.MaxY - Frame.HalfY) * R;
    Frame.SlopeLeft = Widen ? std::max(Frame.SlopeLeft, Left) : Left;
    Frame.SlopeRight = Widen ? std::max(Frame.SlopeRight, Right) : Right;
    Frame.SlopeTop = Widen ? std::max(Frame.SlopeTop, Top) : Top;
    Frame.SlopeBottom = Widen ? std::max(Frame.SlopeBottom, Bottom) : Bottom;
}
}

FSceneFrame* URender::CreateMasterFrame(UViewport* Viewport, const FVector& Location, const FRotator& Rotation, void*)
{
    // Master frames may nest. Only the outermost takes the marks, so an inner frame's memory stays
    // until the outermost one finishes; each call needs its FinishMasterFrame.
    if (SceneCount++ == 0)
    {
        MemMark.Take(GMem);
        ItemStackMark.Take(GRenderItemStack);
        FrameStackMark.Take(GRenderFrameStack);
    }
    FLightManager::BeginMasterFrame();
    auto* Frame = new (GRenderFrameStack.PushBytes(sizeof(FSceneFrame), 8)) FSceneFrame;
    Frame->Viewport = Viewport;
    Frame->X = Viewport->SizeX;
    Frame->Y = Viewport->SizeY;
    Frame->Level = Viewport->Actor->XLevel;
    ReserveRasterLines(Frame->Y);
    Frame->SpanBuffer = NewFrameSpans();
    Frame->SpanBuffer->InitScreen(Frame->X, Frame->Y, &GRenderFrameStack);
    // The zone lookup below reads WorldToView.Origin and the fog setup reads StartZone, so the
    // order of these steps matters.
    Frame->SetupCoords(Location, Rotation);
    if (Frame->Level->Model)
        Frame->StartZone =
            Frame->Level->Model->ZoneRegionAt(Frame->Level->GetLevelInfo(), Frame->WorldToView.Origin).ZoneNumber;
    Frame->DepthClip = FPlane();
    if (!GIsEditor)
        SetupZoneFog(Frame);
    return Frame;
}

FSceneFrame* URender::CreateChildFrame(FSceneFrame* Parent, FSpanBuffer* Span, ULevel* Level, int32_t PortalSurf,
                                       int32_t StartZone, float MirrorSign, const FPlane& PortalPlane,
                                       const FCoords& Coords, const FScreenBox* ScreenBox)
{
    for (FSceneFrame* Child = Parent->FirstChild; Child; Child = Child->NextSibling)
    {
        if (!IsSameChild(*Child, Parent, Level, PortalSurf, PortalPlane, StartZone))
            continue;
        // A portal found again keeps its first frame: only the spans and slopes grow, while the
        // Coords and MirrorSign of this call are ignored.
        Child->SpanBuffer->Merge(*Span);
        if (ScreenBox)
            FitSlopes(*Child, *ScreenBox, true);
        return Child;
    }
    // The copy carries over the parent's viewport and size, but also its pointers. The span
    // buffer, draw lists, sprites and child links must all be replaced below, or the child would
    // share the parent's.
    auto* Frame = new (GRenderFrameStack.PushBytes(sizeof(FSceneFrame), 8)) FSceneFrame(*Parent);
    Frame->SpanBuffer = NewFrameSpans();
    Frame->Level = Level;
    Frame->PortalSurf = PortalSurf;
    Frame->StartZone = StartZone;
    Frame->MirrorSign = MirrorSign;
    Frame->PortalPlane = PortalPlane;
    Frame->PortalDepth = Parent->PortalDepth + 1;
    Frame->WorldToView = Coords;
    Frame->ViewToWorld = Coords.Transpose();
    Frame->ParentFrame = Parent;
    for (FDrawListEntry*& List : Frame->DrawLists)
        List = nullptr;
    Frame->SpriteList = nullptr;
    Frame->FirstChild = nullptr;
    // New children go to the head of the list, so VisibilityPass visits the one opened last first.
    Frame->NextSibling = Parent->FirstChild;
    Parent->FirstChild = Frame;
    // FitSlopes reads InvProjection and the half sizes, so the projection is computed before the
    // slopes are narrowed.
    Frame->ComputeProjection();
    if (ScreenBox)
        FitSlopes(*Frame, *ScreenBox, false);
    Frame->SpanBuffer->Init(0, 0, &GRenderFrameStack);
    Frame->SpanBuffer->Merge(*Span);
    // Drops the clip copied from the parent; the child's fog follows its own StartZone.
    Frame->DepthClip = FPlane();
    if (!GIsEditor)
        SetupZoneFog(Frame);
    return Frame;
}

void URender::FinishMasterFrame()
{
    // With two masters open, the first call only lowers the count to 1; the second reaches 0 and
    // pops the marks, after which no frame pointer may be used.
    if (--SceneCount == 0)
    {
        MemMark.Pop();
        ItemStackMark.Pop();
        FrameStackMark.Pop();
    }
    if (SceneCount < 0)
        appFailAssert("SceneCount>=0", __FILE__, __LINE__);
}
