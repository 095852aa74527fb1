// Steps of the renderer whose owners have not landed: each is one named call point that does
// nothing yet (VoRenderAwaited.cpp), so that the frame calls them where they belong.
#pragma once

#include <cstdint>

#include "VoTransformedPoint.h"

class AActor;
class UViewport;
struct FDynamicItem;
struct FSceneFrame;
struct FSpanBuffer;
struct FVolumetricLink;
struct FLightLink;
class UZETH_MultiMesh;

// Dynamic items: files the frame's actors, sprites and lights into the BSP; descends a node's
// items into its children; collects a node side's items against a zone's open pixels.
void SetupDynamics(FSceneFrame& Frame, AActor* Excluded);
void DescendDynamicItems(FDynamicItem* Items, UViewport* Viewport, FSceneFrame& Frame, int32_t iNode, int32_t Outside);
void CollectDynamicItems(FDynamicItem* Items, UViewport* Viewport, FSceneFrame& Frame, FSpanBuffer& Spans,
                         int32_t iNode, FVolumetricLink* Volumetrics);

// The statistics pages of PostRender.
void DrawStatPages(FSceneFrame& Frame);

// The sprite record of the dynamic items as the actor and mesh draws read it, fields in the
// record's order; it stands here until the dynamic items bring the real one.
struct FSpriteElement
{
    float CenterX, CenterY, Z, ProjScale;
    UZETH_MultiMesh* Element;
    FSpriteElement* Next;
};
struct FDynamicSprite
{
    FDynamicItem* NextItem = nullptr;
    float Z = 0.0f;
    FSpanBuffer* SpanBuffer = nullptr;
    FDynamicSprite* NextSprite = nullptr;
    FTransformedPoint CornerPoints[4] = {};
    AActor* Actor = nullptr;
    int32_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    float CenterX = 0.0f, CenterY = 0.0f;
    float ProjScale = 0.0f;
    FLightLink* VolumeLights = nullptr;
    FVolumetricLink* LeafLights = nullptr;
    uint32_t* ShadowWedges = nullptr;
    FTransVertex* ShadowVerts = nullptr;
    int32_t ShadowVertCount = 0;
    FVector ShadowFloorPoint;
    FVector ShadowFloorNormal;
    FSpriteElement* Elements = nullptr;
    UZETH_MultiMesh* Element = nullptr;

    // The actor's depth, screen position and the whole frame as its box; false when the
    // actor's location is not in front of the eye.
    bool ComputeScreenBox(FSceneFrame* Frame);
};
