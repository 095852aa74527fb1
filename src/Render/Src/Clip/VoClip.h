// The polygon clips: a BSP node's polygon transformed through the point cache and clipped to
// the frame's view, and a decal's quad clipped to the view pyramid of one of its surface's
// visible polygons.
//
// Both clips keep their work lists in module state, so neither is re-entrant; main thread
// only. A node's vertex count is a byte of package data, and each clipping plane adds at most
// one point to a convex polygon, so the lists hold 255 points plus one for each of the six
// planes.
#pragma once

#include <cstdint>

#include "VoSceneFrame.h"
#include "VoTransformedPoint.h"

struct FBspNode;
struct FVert;
struct FSurfaceDecal;
struct FBspSurf;
class UModel;

inline constexpr int32_t MAX_CLIP_POINTS = 255 + 6;

// The model the polygon clip works on, and the frame it clips to. The occlusion traversal sets
// it before it clips; NumPoints bounds the point indices and sizes the point cache.
struct FClipModel
{
    const FSceneFrame* Frame = nullptr;
    const FBspNode* Nodes = nullptr;
    const FVert* Verts = nullptr;
    const FVector* Points = nullptr;
    int32_t NumPoints = 0;
};

// Makes Model the current model of the polygon clip, seen in Frame; grows the point cache to
// the model's points.
void SetClipModel(const FClipModel& Model);
void SetClipModel(const FSceneFrame& Frame, const UModel& Model);

// The polygon of node iNode of the current model, each point transformed once per traversal
// (GStampedPoints, GTraversalStamp) and clipped against the side slopes it crosses, then the
// frame's portal plane and depth plane when they are set. Out receives the list; returns its
// count, 0 when nothing is left. Clipping makes new points on GRenderItemStack.
int32_t ClipPolygon(int32_t iNode, FTransformedPoint**& Out);

// Whether ClipPolygon would leave any point of node iNode, counted in the statistics as that
// clip: the clip itself runs only when no point is sure to outlast it. PointInView: a point of
// the node lies inside every side slope, as PolygonReach tells.
bool ClipLeavesPoints(int32_t iNode, bool PointInView);

// What a node's polygon can reach on the screen, read from its transformed points before the
// clip (PolygonReach).
enum class EPolygonReach
{
    Outside,   // every point lies beyond one side slope: ClipPolygon gives nothing
    Unbounded, // a point is not in front of the eye, or projects too far: no verdict
    Bounded,   // the rectangle holds every pixel the clipped polygon's raster can touch
};

// Screen pixels X1 <= x < X2 on lines Y1 <= y < Y2; not clamped to any frame.
struct FPixelRect
{
    int32_t X1;
    int32_t Y1;
    int32_t X2;
    int32_t Y2;
};

// Node iNode's polygon before it is clipped, through the same cached transforms ClipPolygon
// uses. With every point in front of the eye the clipped polygon projects inside the points'
// own projections, so their bounds, widened past any rounding of the raster, hold its pixels.
// PointInView: some point lies inside every side slope.
EPolygonReach PolygonReach(int32_t iNode, FPixelRect& Rect, bool& PointInView);

// What the decal clip needs of a decal on a surface.
struct FDecalQuad
{
    FVector Corners[4];     // relative to the surface's base point
    FVector BasePoint;      // the surface's base point
    FVector SurfaceNormal;  // the surface's normal, not necessarily of unit length
    uint8_t AmbientGlow = 0; // the decal actor's
    float ScaleGlow = 0.0f;
    float DrawScale = 1.0f;
};

// The decal's quad, lifted one unit off its surface, clipped to the pyramid of the eye and
// Poly (a clipped polygon of the surface, as ClipPolygon gives it), as lit, projected vertices
// with texture coordinates. Out receives the vertices, valid until the next call; returns
// their count, 0 when nothing is left.
int32_t ClipDecal(const FSceneFrame& Frame, const FDecalQuad& Decal, FTransformedPoint* const* Poly, int32_t NumPts,
                  FTransVertex**& Out);
// The same for a decal of a model's surface, its look taken from its actor.
int32_t ClipDecal(const FSceneFrame& Frame, const FSurfaceDecal& Decal, const UModel& Model, const FBspSurf& Surf,
                  FTransformedPoint* const* Poly, int32_t NumPts, FTransVertex**& Out);
