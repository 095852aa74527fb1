// The occlusion traversal's walk: set-up, the front-to-back node walk with its zone, box,
// view and depth rejections, the forced pass and the statistics at its end.
#include <algorithm>
#include <new>

#include "CoreGlobals.h"
#include "Dynamic/VoDynamic.h"
#include "Raster/VoRaster.h"
#include "State/VoRenderMemory.h"
#include "State/VoRenderStats.h"
#include "View/VoView.h"
#include "VoLevel.h"
#include "VoMovingBrushTracker.h"
#include "VoOcclusionPass.h"
#include "VoPawnClasses.h"
#include "VoRenderDevice.h"
#include "VoZoneClasses.h"

// Walks the level's BSP tree from the eye outwards and hands surfaces and dynamic items on while
// some zone still has uncovered pixels. Run calls Setup, Walk, ForcedPass and Finish in that
// order. Each zone has a span buffer and a coverage bitmap; ActiveMask and the ActiveZones list
// name the open zones and must agree. Zones join through OpenZone and leave through
// DropZoneIfFull, which sets AllClosed when the last is gone and so ends the walk. The pass refers
// to the frame and level it was given and must not outlive them.
FOcclusionPass::FOcclusionPass(URender& InRender, FSceneFrame& InFrame)
    : Render(InRender), Frame(InFrame), Level(*InFrame.Level), Model(*InFrame.Level->Model),
      Actor(ViewActorOf(InFrame)), Device(DeviceOf(InFrame)), SpanDevice(DrawsFromSpans(Device)),
      Eye(InFrame.WorldToView.Origin)
{
}

void FOcclusionPass::Run()
{
    if (Model.Nodes.Num() == 0 || !IsModelDrawable(Level))
        return;
    FRenderTimer Timer(GRenderStats.OcclusionTime);
    GTraversalStamp++;
    // False means that a warp zone's child frame has taken over the view, so there is nothing to
    // walk here.
    if (!Setup())
        return;
    Walk();
    ForcedPass();
    Finish();
}

AZoneInfo* FOcclusionPass::ZoneActor(int32_t Zone) const
{
    AZoneInfo* Info = Model.Zones[Zone].ZoneActor;
    return Info ? Info : Level.GetLevelInfo();
}

FDrawListEntry* FOcclusionPass::NewEntry(FMemoryStack& Memory)
{
    return new (Memory.PushBytes(sizeof(FDrawListEntry), alignof(FDrawListEntry))) FDrawListEntry{};
}

bool FOcclusionPass::Setup()
{
    Entry = NewEntry(GMem);
    // One slot per surface, cleared by hand below so that a surface not yet drawn reads as null.
    SurfDraw = NewPointerArray<FDrawListEntry>(GMem, Model.Surfs.Num(), 8);
    for (int32_t i = 0; i < Model.Surfs.Num(); i++)
        SurfDraw[i] = nullptr;
    StartZone = Frame.StartZone;
    // Start zone 0 stands for a view without zones; all zone rejection is then off and slot 0
    // holds the only coverage.
    Zoned = StartZone != 0;
    AZoneInfo* ViewZone = Actor ? Actor->Region.Zone : nullptr;
    Volumetric = Device && Device->VolumetricLighting && Device->CapabilityWords[2] && ViewZone &&
                 ViewZone->bVolumetricFogZone;
    ShowMask = (Actor && (Actor->ShowFlags & 0x800)) ? ~0u : ~PF_Invisible;
    ExtraFlags = Frame.Viewport ? Frame.Viewport->LockPolyFlags : 0;
    Render.VolumetricLights = nullptr;
    SetClipModel(Frame, Model);
    TimeNow = Level.GetLevelInfo()->TimeSeconds;
    Model.Zones[StartZone].LastSeenTime = TimeNow;

    auto* Warp = Cast<AWarpZoneInfo>(Model.Zones[StartZone].ZoneActor);
    if (Warp && Warp->OtherSideActor && Cast<ULevel>(Warp->OtherSideLevel))
    {
        // An eye inside a warp zone sees the level from the other side, so the whole view is
        // redone in a child frame that starts in the other side's zone, with warped coordinates.
        Render.CreateChildFrame(&Frame, Frame.SpanBuffer, Frame.Level, -1, Warp->OtherSideActor->iWarpZone,
                                Frame.MirrorSign, Frame.PortalPlane, WarpedCoords(Frame.WorldToView, *Warp), nullptr);
        return false;
    }
    for (FSpanBuffer& Spans : ZoneSpans)
        Spans.Init(0, 0, &GRenderItemStack);
    // The buffer is destroyed and built again in place as a copy of the frame's. SizeCoverage has
    // to come next, because CoverageOf binds the bitmap at the size it finds.
    ZoneSpans[StartZone].~FSpanBuffer();
    new (&ZoneSpans[StartZone]) FSpanBuffer(*Frame.SpanBuffer);
    SizeCoverage(ZoneSpans[StartZone]);
    CoverageOf(StartZone).Reset(ZoneSpans[StartZone]);
    ActiveMask = uint64_t(1) << StartZone;
    ActiveZones[0] = StartZone;
    ActiveCount = 1;
    return true;
}

bool FOcclusionPass::IsZoneRejected(const FBspNode& Node)
{
    // A subtree is passed over when its zones share no bit with the open ones: a mask for zones 2
    // and 5 is rejected while only zone 3 is open.
    if (!Zoned || (Node.ZoneMask & ActiveMask))
        return false;
    GRenderStats.ZonesRejected++;
    return true;
}

// A subtree's box is tested on one frame in 16 while it was visible, staggered by node index,
// and on every frame while it was hidden, so that it shows again at once.
bool FOcclusionPass::IsBoxHidden(int32_t iNode)
{
    FBspNode& Node = Model.Nodes(iNode);
    if (Node.RenderBound == -1 || (Level.BrushTracker && Level.BrushTracker->IsDynamicSurface(Node.Surf)))
        return false;
    // Node 37 has the low bits 5, so it is tested at draw counts 5, 21, 37 and so on. Between
    // tests it counts as visible, which costs time but loses nothing from the picture.
    if (!(Node.NodeFlags & NODE_BoxHidden) && ((iNode ^ GWorldDrawCount) & 15) != 0)
        return false;
    Node.NodeFlags &= ~NODE_BoxHidden;
    FScreenBox Rect;
    const int32_t RendMap = Actor ? Actor->RendMap : 0;
    const FBox& Bounds = Model.Bounds(Node.RenderBound);
    // With zones, this call only finds the screen rectangle and the loop below tests it against
    // each open zone of the subtree. Without zones, the one coverage bitmap is passed in directly.
    const bool Visible = Zoned ? ::IsBoxVisible(Frame, RendMap, Bounds, nullptr, Rect)
                               : ::IsBoxVisible(Frame, RendMap, Bounds, ZoneCoverage[0], Rect);
    bool Open = Visible && !Zoned;
    for (int32_t i = 0; Visible && Zoned && !Open && i < ActiveCount; i++)
    {
        const int32_t Zone = ActiveZones[i];
        Open = (Node.ZoneMask & (uint64_t(1) << Zone)) &&
               ZoneCoverage[Zone].RectVisible(static_cast<int32_t>(Rect.MinX), static_cast<int32_t>(Rect.MinY),
                                              static_cast<int32_t>(Rect.MaxX), static_cast<int32_t>(Rect.MaxY));
    }
    // Counts only boxes that are on the screen but covered, not those outside the view.
    if (Visible && !Open)
        GRenderStats.BoxSpanOcc++;
    if (!Open)
        Node.NodeFlags |= NODE_BoxHidden;
    return !Open;
}

bool FOcclusionPass::EnterNode(int32_t iNode, int32_t Outside, FNodeRecord& Record)
{
    const FBspNode& Node = Model.Nodes(iNode);

    if (IsZoneRejected(Node) || IsBoxHidden(iNode))
        return false;
    DescendDynamicItems(GDynamicsCache[iNode].Items[0], Frame.Viewport, Frame, iNode, Outside);
    const bool Front = IsFront(Node);
    const bool Boundary = Node.NumVertices > 0 && !(Node.NodeFlags & (NF_NotCsg | NF_IsNew));
    Record.FarNode = Front ? Node.Back : Node.Front;
    // Outside tells whether a region is open space. Crossing a boundary node makes its front open
    // and its back solid: with the eye in front and Outside at 1, the near side stays 1 and the
    // far side becomes 0.
    Record.FarOutside = Front ? (Outside && !Boundary) : (Outside || Boundary);
    return true;
}

// The second pass of a node up to its surfaces: the near side's volumetric lights and items,
// then whether the far side can be seen at all.
bool FOcclusionPass::NearSideAndViewTests(int32_t iNode, int32_t Outside, bool Forced)
{
    const FBspNode& Node = Model.Nodes(iNode);
    const bool Front = IsFront(Node);
    const bool Boundary = Node.NumVertices > 0 && !(Node.NodeFlags & (NF_NotCsg | NF_IsNew));
    const int32_t NearZone = SideZone(Node, Front);
    const int32_t NearLeaf = Front ? Node.FrontLeaf : Node.BackLeaf;
    if (Volumetric && NearLeaf != -1)
        Render.AddLeafVolumetrics(&Frame, &Model, NearLeaf);
    const bool NearOutside = Front ? (Outside || Boundary) : (Outside && !Boundary);
    // Items are skipped when their zone has no pixels left, and in solid space unless TrimOption
    // is set. List 0 belongs to the node's front and list 1 to its back.
    if (ZoneSpans[NearZone].SpanCount != 0 && (NearOutside || Render.TrimOption))
        CollectItems(GDynamicsCache[iNode].Items[Front ? 0 : 1], NearZone, iNode);
    const float S = Front ? 1.0f : -1.0f;
    bool Reaches = false;
    // S makes the eye's side positive, so a positive product is a ray that leads away from the
    // plane and can never cross it. If every edge ray does so, neither the node's surfaces nor its
    // far side can be seen.
    for (const FVector& Ray : Frame.EdgeRays)
        Reaches |= !(Dot(Node.Plane, Ray) * S > 0.0f);
    if (!Reaches)
        return false;
    if (Forced || Frame.DepthClip.W == 0.0f)
        return true;
    // The far side is worth entering once one corner of the depth limit lies on the plane or past
    // it; with all corners on the eye's side the plane is beyond the limit.
    for (const FVector& Corner : Frame.DepthClipCorners)
    {
        if (!((Dot(Node.Plane, Corner) - Node.Plane.W) * S > 0.0f))
            return true;
    }
    return false;
}

// Mirrors the near side with the opposite zone, leaf and list. It runs after the node's surfaces,
// so the items behind them meet the spans as those surfaces left them.
void FOcclusionPass::FarItems(int32_t iNode, int32_t Outside)
{
    const FBspNode& Node = Model.Nodes(iNode);
    const bool Front = IsFront(Node);
    const bool Boundary = Node.NumVertices > 0 && !(Node.NodeFlags & (NF_NotCsg | NF_IsNew));
    const int32_t FarZone = SideZone(Node, !Front);
    const int32_t FarLeaf = Front ? Node.BackLeaf : Node.FrontLeaf;
    if (Volumetric && FarLeaf != -1)
        Render.AddLeafVolumetrics(&Frame, &Model, FarLeaf);
    const bool FarOutside = Front ? (Outside && !Boundary) : (Outside || Boundary);
    if (ZoneSpans[FarZone].SpanCount != 0 && (FarOutside || Render.TrimOption))
        CollectItems(GDynamicsCache[iNode].Items[Front ? 1 : 0], FarZone, iNode);
}

// The items read the zone's runs, which are brought up to date first.
void FOcclusionPass::CollectItems(FDynamicItem* Items, int32_t Zone, int32_t iNode)
{
    if (!Items)
        return;
    ZoneCoverage[Zone].Sync(ZoneSpans[Zone], ZoneSpans[Zone].FirstLine, ZoneSpans[Zone].EndLine);
    CollectDynamicItems(Items, Frame.Viewport, Frame, ZoneSpans[Zone], iNode, Render.VolumetricLights);
}

// A recursive walk kept as a chain of records. Visit goes down the near side, Second handles the
// node's surfaces and goes on to the far side, and Pop returns to the parent. If node 0 has 4 near
// and 7 far, the order is 4, then the surfaces of 0, then 7.
void FOcclusionPass::Walk()
{
    auto* Record = new (GMem.PushBytes(sizeof(FNodeRecord), 8)) FNodeRecord{};
    int32_t iNode = 0;
    int32_t Outside = Model.RootOutside;
    enum EStep
    {
        Visit,
        Second,
        Pop
    } Step = Visit;
    while (!AllClosed)
    {
        if (Step == Visit)
        {
            if (!EnterNode(iNode, Outside, *Record))
            {
                Step = Pop;
                continue;
            }
            const FBspNode& Node = Model.Nodes(iNode);
            const bool Front = IsFront(Node);
            const int32_t Near = Front ? Node.Front : Node.Back;
            if (Near == -1)
            {
                Step = Second;
                continue;
            }
            const bool Boundary = Node.NumVertices > 0 && !(Node.NodeFlags & (NF_NotCsg | NF_IsNew));
            Record->Node = iNode;
            Record->Outside = Outside;
            Record->Pass = 1;
            // Only a near descent adds a record, since the node must be resumed later. Its far
            // node and flag, stored by EnterNode, wait in the old record, which the new one links
            // to as Next.
            Record = new (GMem.PushBytes(sizeof(FNodeRecord), 8)) FNodeRecord{0, -1, 0, 0, 0, Record};
            Outside = Front ? (Outside || Boundary) : (Outside && !Boundary);
            iNode = Near;
        }
        else if (Step == Pop)
        {
            Record = Record->Next;
            if (!Record)
                return;
            iNode = Record->Node;
            Outside = Record->Outside;
            Step = Second;
        }
        else
        {
            // The zones are tested again because the near subtree may have opened or closed some
            // since the first visit.
            if (IsZoneRejected(Model.Nodes(iNode)) || !NearSideAndViewTests(iNode, Outside, false))
            {
                Step = Pop;
                continue;
            }
            // Nodes on the same plane share one place in the order, so the chain is handled
            // together; it stops early once no zone is open.
            for (int32_t M = iNode; M != -1 && !AllClosed; M = Model.Nodes(M).Coplanar)
                ProcessSurface(M, false);
            FarItems(iNode, Outside);
            if (Record->FarNode == -1)
            {
                Step = Pop;
                continue;
            }
            // The far side reuses the current record, as nothing of this node is needed after it;
            // a later Pop goes straight to the waiting ancestor.
            iNode = Record->FarNode;
            Outside = Record->FarOutside;
            Step = Visit;
        }
    }
}

// Forced surfaces are drawn after the walk, whatever hid them.
void FOcclusionPass::ForcedPass()
{
    if (GIsEditor)
        return;
    // The walk may have ended by closing every zone, which must not count against the forced
    // surfaces.
    AllClosed = false;
    for (int32_t i = 0; i < Model.ForcedSurfaceNodes.Num(); i++)
    {
        const int32_t iNode = Model.ForcedSurfaceNodes(i);
        // Passing true skips the depth limit, but a node that no edge ray can reach is still left
        // out.
        if (iNode < 0 || iNode >= Model.Nodes.Num() || !NearSideAndViewTests(iNode, 0, true))
            continue;
        ProcessSurface(iNode, true);
    }
}

// The start zone's runs are the frame's own (its buffer was copied, not its lines), so they are
// brought up to date for whoever reads the frame's spans next.
void FOcclusionPass::Finish()
{
    ZoneCoverage[StartZone].Sync(ZoneSpans[StartZone], ZoneSpans[StartZone].FirstLine, ZoneSpans[StartZone].EndLine);
    GRenderStats.ZonesTotal += Model.NumZones;
    GRenderStats.OccStartZone = StartZone;
    for (const FSpanBuffer& Spans : ZoneSpans)
        GRenderStats.ZonesVisible += Spans.EndLine != 0;
}

void FOcclusionPass::DropZoneIfFull(int32_t Zone)
{
    // A zone already out of the mask returns here, so it is not taken from the list twice.
    if (ZoneSpans[Zone].SpanCount > 0 || !(ActiveMask & (uint64_t(1) << Zone)))
        return;
    ActiveMask &= ~(uint64_t(1) << Zone);
    for (int32_t i = 0; i < ActiveCount; i++)
    {
        if (ActiveZones[i] == Zone)
        {
            // The later zones move down one place and keep their order: 3, 5, 8 without 5 becomes
            // 3, 8.
            for (int32_t j = i + 1; j < ActiveCount; j++)
                ActiveZones[j - 1] = ActiveZones[j];
            ActiveCount--;
            break;
        }
    }
    AllClosed = ActiveCount == 0;
}

void FOcclusionPass::OpenZone(int32_t Zone, const FSpanBuffer& Spans)
{
    // A zone can be reached through several portals, but must stand in the list once, because
    // DropZoneIfFull removes a single entry. Further spans are merged into what it already has.
    if (!(ActiveMask & (uint64_t(1) << Zone)))
    {
        ActiveMask |= uint64_t(1) << Zone;
        ActiveZones[ActiveCount++] = Zone;
    }
    {
        FRenderTimer Timer(GRenderStats.OccSpanTime);
        CoverageOf(Zone).Merge(ZoneSpans[Zone], Spans);
    }
    Model.Zones[Zone].LastSeenTime = TimeNow;
}

// Every zone's pixels come from the start zone's, so bitmaps that hold those and the frame hold
// all. They can reach past the frame: a canvas portal narrows its frame after the frame's spans
// were made at the viewport's size.
void FOcclusionPass::SizeCoverage(const FSpanBuffer& Spans)
{
    CoverageX = Frame.X;
    CoverageY = std::max<int32_t>(Frame.Y, Spans.EndLine);
    for (int32_t y = Spans.FirstLine; y < Spans.EndLine; y++)
    {
        // Line heads are indexed from FirstLine. In a frame 300 wide, a run ending at 640 widens
        // the bitmaps to 640.
        for (const FSpan* Run = Spans.LineHeads[y - Spans.FirstLine]; Run; Run = Run->Next)
            CoverageX = std::max<int32_t>(CoverageX, Run->Right);
    }
}

// Binds a zone's bitmap on first use, so zones never opened cost no set-up. The size must be final
// by then, and the 64-bit masks limit zone numbers to 0 to 63.
FSpanCoverage& FOcclusionPass::CoverageOf(int32_t Zone)
{
    const uint64_t Bit = uint64_t(1) << Zone;
    if (!(CoverageBound & Bit))
    {
        CoverageBound |= Bit;
        ZoneCoverage[Zone].Bind(ZoneCoverageWords(Zone, FSpanCoverage::WordsFor(CoverageX, CoverageY)), CoverageX,
                                CoverageY);
    }
    return ZoneCoverage[Zone];
}

void URender::OccludeBsp(FSceneFrame* Frame)
{
    // The pass is a temporary, so its zone lists and masks start afresh for each frame.
    FOcclusionPass(*this, *Frame).Run();
}
