// The scene renderer: the one object that turns a level seen from a viewport into draw calls on
// the viewport's render device. The game engine makes it from "ini:Engine.Engine.Render"
// (class Render.Render) and calls it in a fixed order each drawn viewport frame: the fog zone,
// CreateMasterFrame, PreRender, DrawWorld, PostRender, FinishMasterFrame. DrawWorld runs the
// visibility pass (the occlusion traversal of the frame and of the child frames it opens
// through sky zones, mirrors and warp zones) and then the passes that draw what it found.
//
// Everything a frame makes lives on the renderer's three stacks and GMem, from the first
// CreateMasterFrame to the FinishMasterFrame that closes it; nothing per frame comes from the
// heap except when the light lists grow. One renderer, main thread only.
#pragma once

#include <new>

#include "VoClientClasses.h"
#include "VoMem.h"

struct FDrawListEntry;
struct FDynamicSprite;
struct FLightLink;
struct FVolumetricLink;
class UZETH_MultiMesh;
class UModel;

// The package name text of every record of the Render package.
extern char GRenderPackage[];

// A memory mark held in place: taken by the outermost master frame, popped by its finish.
class FFrameMark
{
public:
    void Take(FMemoryStack& Stack) { new (Storage) FMemoryMark(Stack); }
    void Pop() { reinterpret_cast<FMemoryMark*>(Storage)->Pop(); }

private:
    alignas(FMemoryMark) uint8_t Storage[sizeof(FMemoryMark)] = {};
};

class URender : public URenderBase
{
    DECLARE_CLASS(URender, URenderBase)

public:
    static constexpr int32_t NATIVE_SIZE = 344;

    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)

    // The native members, and the check of the compiled size against the script class's.
    void ConstructFields();
    void Destroy() override;
    UBOOL Exec(const char* Cmd, FOutputDevice& Ar) override;

    void Init(UEngine* InEngine) override;
    void PreRender(FSceneFrame* Frame) override;
    void PostRender(FSceneFrame* Frame) override;
    FSceneFrame* CreateMasterFrame(UViewport* Viewport, const FVector& Location, const FRotator& Rotation,
                                   void* Parent) override;
    FSceneFrame* CreateChildFrame(FSceneFrame* Parent, FSpanBuffer* Span, ULevel* Level, int32_t PortalSurf,
                                  int32_t StartZone, float MirrorSign, const FPlane& PortalPlane, const FCoords& Coords,
                                  const FScreenBox* ScreenBox) override;
    void FinishMasterFrame() override;
    void DrawWorld(FSceneFrame* Frame) override;
    void DrawActor(FSceneFrame* Frame, AActor* Actor) override;
    void SetupZoneFog(FSceneFrame* Frame) override;
    void ApplyZoneFog(FSceneFrame* Frame) override;
    AZoneInfo* GetFogZoneInfo(ULevel* Level, int32_t Zone) override;
    void DrawPaths(FSceneFrame* Frame) override;
    UBOOL Project(FSceneFrame* Frame, const FVector& Point, float& ScreenX, float& ScreenY, float* Scale) override;
    UBOOL Deproject(FSceneFrame* Frame, int32_t ScreenX, int32_t ScreenY, FVector& Point) override;
    UBOOL IsBoxVisible(FSceneFrame* Frame, const FBox& Box, const FSpanBuffer* Span, FScreenBox& Out) override;
    void GatherVisibleFromPoint(UViewport* Viewport, TArray<int32_t>& Surfaces) override;
    void LightTypeBrightness(UBOOL Animate, AActor* Light, float& Brightness, FPlane& Color) override;
    void Precache(UViewport* Viewport) override;
    void DrawCircle(FSceneFrame* Frame, FPlane Color, uint32_t LineFlags, const FVector& Center, float Radius) override;
    void DrawBox(FSceneFrame* Frame, FPlane Color, uint32_t LineFlags, const FVector& Min, const FVector& Max) override;

    // The world surface draw of a frame whose visibility pass ran: its child frames first,
    // then its surfaces, sprites and coronas.
    void DrawFrameWorld(FSceneFrame* Frame);
    // The occlusion traversal of one frame: its draw lists, child frames and sprites.
    void OccludeBsp(FSceneFrame* Frame);
    // One visible actor of the frame: as an icon of its texture or through the mesh draw.
    void DrawActorItem(FSceneFrame* Frame, FDynamicSprite* Sprite);
    // A multi-mesh element's drawing fields copied into the sprite's actor, then drawn.
    void DrawActorElement(FSceneFrame* Frame, FDynamicSprite* Sprite, UZETH_MultiMesh* Element);
    // The actor's mesh posed, lit and drawn (a level-of-detail mesh through RenderLodMeshActor).
    void RenderMeshActor(FDynamicSprite* Sprite, FSceneFrame* Frame, AActor* Owner, FSpanBuffer* SpanBuffer,
                         FCoords* Coords, FVolumetricLink* LeafLights, FLightLink* VolumeLights, uint32_t ExtraFlags);
    void RenderLodMeshActor(FDynamicSprite* Sprite, FSceneFrame* Frame, AActor* Owner, FSpanBuffer* SpanBuffer,
                            FCoords* Coords, FVolumetricLink* LeafLights, FLightLink* VolumeLights,
                            uint32_t ExtraFlags);
    // Dynamic items, the traversal and the light lists of a frame, then of its child frames.
    void VisibilityPass(FSceneFrame* Frame);
    // Files the frame's sprites and dynamic lights into the BSP; ExcludedActor (may be null)
    // gets no sprite.
    void SetupDynamics(FSceneFrame* Frame, AActor* ExcludedActor);
    // Puts the volumetric lights of a leaf that reach the view first in VolumetricLights, each
    // once per traversal.
    void AddLeafVolumetrics(FSceneFrame* Frame, UModel* Model, int32_t Leaf);

    // The overlays of PostRender: the metrics overlay the client's Metrics selects, its lines
    // right-aligned in the top right corner of the canvas, and the pages "STAT" switches on.
    void DrawMetrics(FSceneFrame* Frame);
    void DrawMetricsLines(UCanvas* Canvas, const struct FMetricsLine* Lines, int32_t Count);
    void DrawStatPages(FSceneFrame* Frame);
    // One line of statistics text at the canvas pen, or at row Line up from the bottom.
    void StatLine(FSceneFrame* Frame, const char* Format, ...) VO_PRINTF(3, 4);
    void StatLineAt(FSceneFrame* Frame, int32_t Line, const char* Format, ...) VO_PRINTF(4, 5);

    FVolumetricLink* VolumetricLights = nullptr;
    int32_t TrimOption = 0; // dynamic items are collected on both sides of every node
    int32_t LeakOption = 0; // kept for the command; nothing draws by it
    float TextureLodDistance = 1.0f;
    float ShapeLodDistance = 1.0f;
    float LodPressure = 1.0f; // 1.0 to 1.6, rising while the level drops detail
    int32_t ShapeLodMode = 1;
    float ShapeLodFixed = 1.0f;
    double LastStatTime = 0.0;
    double RenderStartTime = 0.0;
    double ThisStatTime = 0.0;
    int32_t NodesDrawn = 0;
    int32_t PolysDrawn = 0;
    // Marks of the frame stack, GMem and the item stack, taken by the outermost master frame.
    FFrameMark FrameStackMark;
    FFrameMark MemMark;
    FFrameMark ItemStackMark;
    int32_t SceneCount = 0; // open master frames
    // Statistics page switches, each 0 or 1.
    int32_t StatNet = 0, StatFps = 0, StatGlobal = 0, StatMesh = 0, StatActor = 0, StatFilter = 0, StatReject = 0,
            StatSpan = 0, StatZone = 0, StatLight = 0, StatOcclusion = 0, StatGame = 0, StatSoft = 0, StatCache = 0,
            StatPolyV = 0, StatPolyC = 0, StatIllum = 0, StatHardware = 0;
    int32_t StatShadow = 0, StatFog = 0;
    int32_t DynamicItemCount = 0;
    void** DynamicItems = nullptr; // the dynamics-cache entries that received items in this pass

private:
    // The script class is 16 bytes longer than the members above.
    uint8_t ScriptTail[16] = {};
};
VO_CLASS_SCHEMA_OF(URender, VO_NO_PROPERTIES)

// The renderer, from its Init on.
extern URender* GRender;
