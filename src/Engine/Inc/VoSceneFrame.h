// The scene frame: one view of a level drawn into a rectangle of a viewport. It holds where the
// eye is, how world space maps to view space and back, how view space projects to pixels, the
// side planes of the view volume, and the heads of what the scene renderer hangs on it while
// it draws (span buffer, draw lists, sprites, child frames seen through portals and mirrors).
//
// View space: the eye at the origin, X to the right on screen, Y down, Z (depth) into the
// screen. EdgeRays and DepthClipCorners are indexed 2 * i + k, i = 0 for the left and 1 for the
// right edge, k = 0 for the top and 1 for the bottom edge; SidePlanes are bottom, top, right,
// left, with the view volume on their positive side.
//
// Frames live on the engine's scene memory stack for one drawn frame and are never freed one
// by one. Every field from FloatX on is valid only after SetupCoords, or after the maker set
// both coordinate frames itself and called ComputeProjection; whoever changes X, Y or the view
// afterwards computes the projection again. Main thread only.
#pragma once

#include <cstdint>

#include "VoEngineClasses.h"
#include "VoMath.h"

struct FSpanBuffer;
struct FDrawListEntry;
struct FDynamicSprite;

// What the projection reads of the viewport that a frame is drawn into: its actor's view
// settings, its client's widening switch and its own size.
struct FSceneViewSettings
{
    float FovAngle = 90.0f; // degrees; the projection takes it clamped to [1, 179]
    float OrthoZoom = 0.0f;
    int32_t RendMap = 0;    // 13, 14 and 15 are the top, front and side orthographic maps
    bool HorPlusFOV = false; // the viewport has a client and its HorPlusFOV is on
    int32_t ViewportSizeX = 0;
    int32_t ViewportSizeY = 0;
};

// A box on the screen in pixels, and the smallest view depth of its corners (at least 0).
struct FScreenBox
{
    float MinX, MinY, MaxX, MaxY;
    float MinZ;
};

struct FSceneFrame
{
    static constexpr int32_t NUM_DRAW_LISTS = 3;

    // A made frame is a master frame until its maker says otherwise: no parent, no portal,
    // no mirror, nothing drawn yet.
    UViewport* Viewport = nullptr;
    ULevel* Level = nullptr;
    FSceneFrame* ParentFrame = nullptr;
    FSceneFrame* NextSibling = nullptr;
    FSceneFrame* FirstChild = nullptr;
    int32_t PortalSurf = -1;
    int32_t StartZone = 0;
    int32_t PortalDepth = 0;
    float MirrorSign = 1.0f;
    FPlane PortalPlane;
    FCoords WorldToView;
    FCoords ViewToWorld; // always the transpose of WorldToView
    FSpanBuffer* SpanBuffer = nullptr;
    FDrawListEntry* DrawLists[NUM_DRAW_LISTS] = {};
    FDynamicSprite* SpriteList = nullptr;
    int32_t X = 0, Y = 0;             // size in pixels
    int32_t OriginX = 0, OriginY = 0; // top-left corner inside the viewport
    float FloatX = 0.0f, FloatY = 0.0f;
    float PixelCenterX = 0.0f, PixelCenterY = 0.0f;
    float HalfX = 0.0f, HalfY = 0.0f;
    float OrthoScale = 0.0f;
    FVector Projection;
    FVector InvProjection;
    float SlopeLeft = 0.0f, SlopeTop = 0.0f, SlopeRight = 0.0f, SlopeBottom = 0.0f;
    FVector EdgeRays[4];
    FPlane SidePlanes[4];
    FPlane DepthClip; // all zero when off; its W is minus the clipping depth
    FVector DepthClipCorners[4];

    // Places the eye at Location looking along Rotation (the orthographic maps keep their
    // fixed axes), then computes the projection from the viewport. Viewport, its actor, X and
    // Y must be set.
    void SetupCoords(const FVector& Location, const FRotator& Rotation);
    // Computes the projection from the viewport's actor, client and size, then tells the
    // viewport's render device of the new frame (FrameHook).
    void ComputeProjection();

    // The same from view settings given apart, without a viewport or its device.
    void SetupCoords(const FVector& Location, const FRotator& Rotation, const FSceneViewSettings& View);
    // Derives every field from FloatX on from X, Y, the two coordinate frames, DepthClip.W and
    // the view settings. X and Y must be positive.
    void ComputeProjection(const FSceneViewSettings& View);
    // What the projection reads of a viewport; its actor must exist.
    static FSceneViewSettings ViewSettingsOf(const UViewport& Viewport);

private:
    // The two coordinate frames of an eye at Location.
    void PlaceEye(const FVector& Location, const FRotator& Rotation, int32_t RendMap);
};
