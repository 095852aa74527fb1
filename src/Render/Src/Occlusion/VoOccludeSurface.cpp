// A surface met by the occlusion traversal: clipped, rasterised, tested against its zone's open
// pixels, then a draw entry, a merge into one, a child frame (sky, mirror, warp) or a zone
// opened through a portal.
#include <algorithm>

#include "Clip/VoClip.h"
#include "CoreGlobals.h"
#include "Raster/VoRaster.h"
#include "State/VoRenderMemory.h"
#include "State/VoRenderStats.h"
#include "VoEngineEvents.h"
#include "VoLevel.h"
#include "VoOcclusionPass.h"
#include "VoPawnClasses.h"
#include "VoRenderDevice.h"
#include "VoTexture.h"
#include "VoZoneClasses.h"

namespace
{
// Where the draw entry of a surface goes.
enum EDrawList : int32_t
{
    LIST_Portals = 0,
    LIST_Opaque = 1,
    LIST_NonOccluding = 2,
};

// A surface that hides what lies behind it closes its pixels; any other only reads them.
bool ClosesPixels(uint32_t Flags)
{
    return (Flags & PF_NoOcclude) == 0 || (Flags & (PF_Portal | PF_Invisible)) == (PF_Portal | PF_Invisible) ||
           (Flags & PF_Mirrored);
}

int32_t SortKeyOf(const AZoneInfo* Zone, const UTexture* Texture)
{
    int32_t Key = Zone ? static_cast<int32_t>(static_cast<uint32_t>(Zone->GetIndex()) << 26) : 0;
    if (Texture)
    {
        Key += Texture->GetIndex();
        if (Texture->Palette)
            Key += Texture->Palette->GetIndex() << 12;
    }
    return Key;
}

FSavedPolygon* SavePolygon(FTransformedPoint** Points, int32_t NumPts, FSavedPolygon* Next)
{
    auto* Poly = reinterpret_cast<FSavedPolygon*>(GRenderItemStack.PushBytes(
        static_cast<int32_t>(sizeof(FSavedPolygon) + NumPts * sizeof(FTransformedPoint*)), 8));
    Poly->Next = Next;
    Poly->NumPts = NumPts;
    std::copy(Points, Points + NumPts, Poly->Points());
    return Poly;
}

// What the raster and the span test settle for a clipped polygon within a closed rectangle:
// one hidden at its last test is rejected by its rectangle; any other is rasterised, found
// hidden and marked so, that its next frames test its rectangle first.
void SettleClosedPolygon(FBspNode& Node)
{
    if (Node.NodeFlags & NODE_PolyHidden)
    {
        GRenderStats.RasterRejected++;
        return;
    }
    GRenderStats.RasterAccepted++;
    Node.NodeFlags |= NODE_PolyHidden;
}

bool HasLight(const FLightLink* Links, const AActor* Light)
{
    for (; Links; Links = Links->Next)
    {
        if (Links->Light == Light)
            return true;
    }
    return false;
}
}

void FOcclusionPass::ProcessSurface(int32_t iNode, bool Forced)
{
    FBspNode& Node = Model.Nodes(iNode);
    const FBspSurf& Surf = Model.Surfs(Node.Surf);
    const bool Front = IsFront(Node);
    const int32_t Zone = SideZone(Node, Front);
    uint32_t Flags = Surf.PolyFlags | ExtraFlags;
    if (!Forced && !GIsEditor && (Flags & PF_Forced))
        return;
    if (!Front && PlaneDot(Node) < -1.0 && !(Flags & (PF_TwoSided | PF_Portal)))
        return;
    if ((Flags & PF_Portal) && !Zoned)
        return;
    if (ZoneSpans[Zone].SpanCount <= 0)
        return;

    GRenderStats.NodesVisited++;
    bool PointInView = false;
    if (IsClosedBeforeRaster(iNode, Zone, PointInView))
    {
        // Its clipped points are never needed, only whether any are left; mostly no clip runs.
        if (WithSurfaceDepthClip(Flags, [&] { return ClipLeavesPoints(iNode, PointInView); }))
            SettleClosedPolygon(Node);
        return;
    }
    FTransformedPoint** Points = nullptr;
    int32_t NumPts = 0;
    {
        FRenderTimer Timer(GRenderStats.OccClipTime);
        NumPts = WithSurfaceDepthClip(Flags, [&] { return ClipPolygon(iNode, Points); });
    }
    if (NumPts == 0)
        return;
    if ((!Front && (Flags & (PF_TwoSided | PF_Portal))) != (Frame.MirrorSign == -1.0f))
        std::reverse(Points, Points + NumPts);
    {
        FRenderTimer Timer(GRenderStats.OccRasterTime);
        const bool Rasterized = (Node.NodeFlags & NODE_PolyHidden)
                                    ? RasterizePolygon(Points, NumPts, ZoneCoverage[Zone], Frame.Y)
                                    : RasterizePolygon(Points, NumPts, nullptr, Frame.Y);
        if (!Rasterized)
            return;
    }
    if (Surf.Texture)
        Flags |= Surf.Texture->PolyFlags;
    const uint32_t AllFlags = Flags;
    Flags &= ShowMask;

    FDrawListEntry* Merge = nullptr;
    if (!(Flags & PF_NoMerge))
    {
        const AZoneInfo* Info = ZoneActor(Front ? Node.FrontZone : Node.BackZone);
        for (Merge = SurfDraw[Node.Surf]; Merge && Merge->ZoneInfo != Info; Merge = Merge->NextOfSurface)
        {
        }
    }
    // Intersect reads the zone's runs; they are brought up to date before the entry's buffer
    // marks its stack, so that popping the entry never frees them.
    if (!ClosesPixels(Flags))
        ZoneCoverage[Zone].Sync(ZoneSpans[Zone], GRasterStartY, GRasterEndY);
    FSpanBuffer& Spans = Entry->Spans;
    Spans.Init(GRasterStartY, GRasterEndY, (Merge || !SpanDevice) ? &GMem : &GRenderItemStack);
    const uint32_t Translucency = Flags & PF_NoOcclude;
    bool Visible = false;
    {
        FRenderTimer Timer(GRenderStats.OccSpanTime);
        const FRasterLine* Lines = GRasterLines + GRasterStartY;
        FSpanCoverage& Coverage = ZoneCoverage[Zone];
        if (!ClosesPixels(Flags))
            Visible = Spans.Intersect(ZoneSpans[Zone], GRasterStartY, GRasterEndY, Lines);
        else if (KeepsRuns(Flags))
            Visible = Coverage.Occlude(Spans, ZoneSpans[Zone], GRasterStartY, GRasterEndY, Lines);
        else // the entry's buffer keeps its count; its lines are never written, nor read before its pop
            Visible = Coverage.Close(ZoneSpans[Zone], GRasterStartY, GRasterEndY, Lines, Spans.SpanCount);
    }
    int32_t List = Translucency ? LIST_NonOccluding : LIST_Opaque;
    if (!Visible)
    {
        Node.NodeFlags |= NODE_PolyHidden;
        Spans.Pop();
        return;
    }

    const bool ShowsPortals = Actor && (Actor->ShowFlags & 0x800);
    const bool MayOpen = Frame.PortalDepth < MAX_PORTAL_DEPTH && ShowsPortals;
    AZoneInfo* SkyZone = ZoneActor(Zone)->SkyZone;
    if ((Flags & PF_FakeBackdrop) && SkyZone && MayOpen)
    {
        MakeSkyFrame(Render, Frame, Spans, *SkyZone);
        return;
    }
    bool Drawn = false;
    if ((Flags & PF_Mirrored) && MayOpen)
    {
        const ALevelInfo* Info = Level.GetLevelInfo();
        if ((Flags & PF_Translucent) && !(Device && Device->ShinySurfaces && Info->bHighDetailMode))
        {
            Flags = (Flags & ~PF_Translucent) | PF_Occlude;
            List = LIST_Opaque;
        }
        else
        {
            MakeMirrorFrame(Render, Frame, Spans, Node.Plane, Zone);
            if (!Translucency && SpanDevice)
                return;
            Flags |= PF_Occlude | (Translucency ? 0u : static_cast<uint32_t>(PF_Invisible));
            List = LIST_Portals;
        }
        Drawn = true;
    }
    if (!Drawn && (Flags & PF_Portal) && !(Actor && Actor->RendMap == 2 && !Translucency))
    {
        const bool Hidden = ShowsPortals && (AllFlags & PF_Invisible);
        const int32_t FarZone = SideZone(Node, !Front);
        if (FarZone != 0 && Translucency)
        {
            auto* Warp = Cast<AWarpZoneInfo>(Model.Zones[FarZone].ZoneActor);
            if (Warp && Frame.PortalDepth < MAX_PORTAL_DEPTH)
            {
                UFunction* Generate = Warp->FindFunction(ENGINE_Generate);
                if ((!Warp->OtherSideLevel || !Warp->OtherSideActor) && Generate)
                    Warp->CallEvent(Generate, nullptr);
                if (Cast<ULevel>(Warp->OtherSideLevel) && Warp->OtherSideActor)
                {
                    MakeWarpFrame(Render, Frame, Spans, Node.Plane, Front, Node.Surf, *Warp);
                    if (Hidden && SpanDevice)
                        return;
                    AddDrawEntry(iNode, Points, NumPts, nullptr, Flags | PF_Occlude, LIST_Portals);
                    DropZoneIfFull(Zone);
                    return;
                }
            }
            OpenZone(FarZone, Spans);
        }
        if (Hidden)
            return;
        Merge = nullptr;
        Drawn = true;
    }
    if (!Drawn && (Flags & PF_Invisible))
        return;
    AddDrawEntry(iNode, Points, NumPts, Merge, Flags, List);
    DropZoneIfFull(Zone);
}

// Most surfaces the walk meets end hidden; this finds most of them from their points alone,
// before their raster. Only the clip tells whether anything of the polygon is in view, so it
// still runs for them.
bool FOcclusionPass::IsClosedBeforeRaster(int32_t iNode, int32_t Zone, bool& PointInView)
{
    if (!GRejectBeforeRaster)
        return false;
    FPixelRect Rect;
    return PolygonReach(iNode, Rect, PointInView) == EPolygonReach::Bounded &&
           !ZoneCoverage[Zone].RectVisible(Rect.X1, Rect.Y1, Rect.X2, Rect.Y2);
}

void FOcclusionPass::AddVolumeLights(FLightLink*& Lights, FTransformedPoint** Points, int32_t NumPts, bool SkipKnown)
{
    if (!Render.VolumetricLights)
        return;
    const int32_t NumPlanes = ComputeEdgePlanes(Points, NumPts, EdgePlanes);
    for (const FVolumetricLink* Link = Render.VolumetricLights; Link; Link = Link->Next)
    {
        if ((SkipKnown && HasLight(Lights, Link->Light)) || !Link->TouchesPolygon(EdgePlanes, NumPlanes))
            continue;
        Lights = new (GRenderItemStack.PushBytes(sizeof(FLightLink), 8)) FLightLink{Link->Light, Lights};
    }
}

void FOcclusionPass::AddDrawEntry(int32_t iNode, FTransformedPoint** Points, int32_t NumPts, FDrawListEntry* Merge,
                                  uint32_t Flags, int32_t List)
{
    FBspNode& Node = Model.Nodes(iNode);
    if (Merge)
    {
        if (!SpanDevice)
            Merge->SavedPolys = SavePolygon(Points, NumPts, Merge->SavedPolys);
        else
        {
            FRenderTimer Timer(GRenderStats.OccSpanTime);
            Merge->Spans.Merge(Entry->Spans);
        }
        Entry->Spans.Pop();
        AddVolumeLights(Merge->VolumeLights, Points, NumPts, true);
    }
    else
    {
        const FBspSurf& Surf = Model.Surfs(Node.Surf);
        const int32_t ZoneByte = IsFront(Node) ? Node.FrontZone : Node.BackZone;
        FDrawListEntry& E = *Entry;
        E.NodeIndex = iNode;
        E.ZoneNumber = ZoneByte;
        E.ZoneInfo = ZoneActor(ZoneByte);
        E.SurfIndex = Node.Surf;
        E.PolyFlags = Flags;
        E.Next = Frame.DrawLists[List];
        E.NextOfSurface = SurfDraw[Node.Surf];
        SurfDraw[Node.Surf] = &E;
        E.VolumeLights = nullptr;
        AddVolumeLights(E.VolumeLights, Points, NumPts, false);
        E.SavedPolys = nullptr;
        E.DynamicLights = nullptr;
        if (!SpanDevice)
        {
            E.SavedPolys = SavePolygon(Points, NumPts, nullptr);
            E.Spans.Pop();
        }
        E.SortKey = SortKeyOf(Model.Zones[ZoneByte].ZoneActor, Surf.Texture);
        Frame.DrawLists[List] = &E;
        Render.PolysDrawn++;
        Entry = NewEntry(GRenderItemStack);
    }
    Node.NodeFlags &= ~NODE_PolyHidden;
    Render.NodesDrawn++;
}
