// One occlusion traversal of one frame (URender::OccludeBsp): its state and its steps. The walk
// is iterative: a stack of node records on GMem stands for the nodes whose far side is still to
// come.
#pragma once

#include "Span/VoSpanCoverage.h"
#include "VoOcclusion.h"

class AZoneInfo;

// A node whose near side is being walked: its far side comes in its second pass.
struct FNodeRecord
{
    int32_t Node;
    int32_t FarNode;
    int32_t FarOutside;
    int32_t Outside;
    int32_t Pass;
    FNodeRecord* Next;
};

class FOcclusionPass
{
public:
    FOcclusionPass(URender& InRender, FSceneFrame& InFrame);
    // The whole traversal; nothing when the model has no nodes.
    void Run();

private:
    // Set-up; false when the eye is in a linked warp zone, whose child frame stands for this one.
    bool Setup();
    void Walk();
    void ForcedPass();
    void Finish();

    // The first pass of a node: false when the node and its subtree are rejected.
    bool EnterNode(int32_t iNode, int32_t Outside, FNodeRecord& Record);
    bool IsZoneRejected(const FBspNode& Node);
    bool IsBoxHidden(int32_t iNode);
    // The second pass up to its surfaces; false when the far side is out of view.
    bool NearSideAndViewTests(int32_t iNode, int32_t Outside, bool Forced);
    void FarItems(int32_t iNode, int32_t Outside);
    // Collects a node side's dynamic items against a zone's open pixels.
    void CollectItems(FDynamicItem* Items, int32_t Zone, int32_t iNode);
    // A surface of a node (VoOccludeSurface.cpp).
    void ProcessSurface(int32_t iNode, bool Forced);
    // Whether a closing surface's own runs are ever read: by a device that draws from them, a
    // merge into an entry such a device draws, or the child frame or zone a portal, mirror or
    // sky opens. Otherwise its entry's buffer is given back at once, and occluding needs only
    // to close the pixels and count the runs.
    bool KeepsRuns(uint32_t Flags) const { return SpanDevice || (Flags & (PF_FakeBackdrop | PF_Mirrored | PF_Portal)); }
    // Whether the surface's polygon is hidden before its raster: its points' rectangle is closed
    // in the zone. False whenever the points give no verdict. PointInView as PolygonReach.
    bool IsClosedBeforeRaster(int32_t iNode, int32_t Zone, bool& PointInView);
    // Clip(), with the frame's depth plane unset for a fake backdrop: fog never cuts the sky.
    template <class TClip> auto WithSurfaceDepthClip(uint32_t Flags, TClip&& Clip)
    {
        const float DepthW = Frame.DepthClip.W;
        if (Flags & PF_FakeBackdrop)
            Frame.DepthClip.W = 0.0f;
        const auto Result = Clip();
        Frame.DepthClip.W = DepthW;
        return Result;
    }
    void AddDrawEntry(int32_t iNode, FTransformedPoint** Points, int32_t NumPts, FDrawListEntry* Merge, uint32_t Flags,
                      int32_t List);
    void AddVolumeLights(FLightLink*& Lights, FTransformedPoint** Points, int32_t NumPts, bool SkipKnown);
    // Opens a zone through a portal's pixels.
    void OpenZone(int32_t Zone, const FSpanBuffer& Spans);
    // The bitmap of a zone's open pixels, bound to the zone's words (and empty, as the zone's
    // buffer starts) the first time the traversal asks for it.
    FSpanCoverage& CoverageOf(int32_t Zone);
    // Sizes the bitmaps to hold the frame and every run of the start zone's Spans.
    void SizeCoverage(const FSpanBuffer& Spans);
    // Drops a zone whose pixels are all closed; ends the walk when it was the last.
    void DropZoneIfFull(int32_t Zone);

    // Asked several times at every node the walk enters: inline.
    double PlaneDot(const FBspNode& Node) const
    {
        return static_cast<double>(Node.Plane.X) * Eye.X + static_cast<double>(Node.Plane.Y) * Eye.Y +
               static_cast<double>(Node.Plane.Z) * Eye.Z - Node.Plane.W;
    }
    bool IsFront(const FBspNode& Node) const { return PlaneDot(Node) > 0.0; }
    int32_t SideZone(const FBspNode& Node, bool Front) const
    {
        return Zoned ? (Front ? Node.FrontZone : Node.BackZone) : 0;
    }
    AZoneInfo* ZoneActor(int32_t Zone) const;
    FDrawListEntry* NewEntry(FMemoryStack& Memory);

    URender& Render;
    FSceneFrame& Frame;
    ULevel& Level;
    UModel& Model;
    APlayerPawn* Actor;
    URenderDevice* Device;
    bool SpanDevice;
    FVector Eye;
    int32_t StartZone = 0;
    bool Zoned = false;
    bool Volumetric = false;
    uint32_t ShowMask = ~0u;
    uint32_t ExtraFlags = 0;
    float TimeNow = 0.0f;
    FDrawListEntry* Entry = nullptr;  // the entry the next visible surface fills
    FDrawListEntry** SurfDraw = nullptr; // per surface the first entry of this traversal
    // Each zone's open pixels: the runs, and beside them a bitmap that answers the rectangle
    // tests and occludes; the runs are synced from it where they are read.
    FSpanBuffer ZoneSpans[MAX_ZONES];
    FSpanCoverage ZoneCoverage[MAX_ZONES];
    uint64_t CoverageBound = 0;
    int32_t CoverageX = 0; // the bitmaps' width and height
    int32_t CoverageY = 0;
    uint64_t ActiveMask = 0;
    int32_t ActiveZones[MAX_ZONES] = {};
    int32_t ActiveCount = 0;
    bool AllClosed = false;
    FPlane EdgePlanes[MAX_CLIP_POINTS];
};
