// Steps of the renderer whose owners have not landed: each is one named call point that does
// nothing yet (VoRenderAwaited.cpp), so that the frame calls them where they belong.
#pragma once

#include <cstdint>

class AActor;
class UViewport;
struct FDynamicItem;
struct FSceneFrame;
struct FSpanBuffer;
struct FVolumetricLink;

// Dynamic items: files the frame's actors, sprites and lights into the BSP; descends a node's
// items into its children; collects a node side's items against a zone's open pixels.
void SetupDynamics(FSceneFrame& Frame, AActor* Excluded);
void DescendDynamicItems(FDynamicItem* Items, UViewport* Viewport, FSceneFrame& Frame, int32_t iNode, int32_t Outside);
void CollectDynamicItems(FDynamicItem* Items, UViewport* Viewport, FSceneFrame& Frame, FSpanBuffer& Spans,
                         int32_t iNode, FVolumetricLink* Volumetrics);

// The sprite rule of draw pass Pass over the frame's sprites (actors drawn between the surfaces).
void DrawFrameSprites(FSceneFrame& Frame, int32_t Pass);
