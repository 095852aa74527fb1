// The hardware render device: every URenderDevice operation done once for all GPU devices, on
// top of a small contract of backend operations that the Vulkan and Direct3D 12 devices give.
//
// Rules of the device:
// - It has no class record of its own: a backend class registers in its own package with
//   URenderDevice as its super class and its static constructor calls this one's, so every
//   option below is a configurable property of the backend's class (its ini section).
// - Options are script values the object system writes (class defaults, then the ini): they
//   have no initialisers, so that construction leaves them alone. The other fields are the
//   device's own and built by its constructor.
// - Nothing is drawn at once. Each drawing operation settles the render state, which yields an
//   88-byte state key (VoHardwareTypes.h); a key unequal to the bound one draws the pending
//   batch first and binds the new key. The batch is drawn as one indexed call when the state
//   changes, when it would pass MAX_BATCH_VERTICES, before a depth clear and at Unlock.
// - Texture records are made only by the texture cache and Init's white texture, and leave only
//   through the pending list: by Flush (no frame locked, no upload open), by the backend after
//   its frame wait (DestroyPendingTextures) and by BackendShutdown (ReleaseAllTextures).
// - Destruction makes no backend call: Exit (BackendShutdown) must have run.
// - Main thread only; GPU synchronisation is the backends'.
#pragma once

#include <memory>

#include "VoHardwareTypes.h"
#include "VoRenderDevice.h"
#include "VoTracedScene.h"

struct SDL_Window;

// The texture cache's key: a texture's 64-bit cache id, hashed by both of its halves.
struct FTextureCacheId
{
    uint64_t Id = 0;

    bool operator==(const FTextureCacheId&) const = default;
};
inline uint32_t GetTypeHash(const FTextureCacheId& Key)
{
    return static_cast<uint32_t>(Key.Id) + static_cast<uint32_t>(Key.Id >> 32) * 23u;
}

// One of the two texture stages: the texture bound to it and how coordinates reach it.
struct FTextureStage
{
    uint64_t CacheId = 0;
    FHardwareTexture* Texture = nullptr;
    FPlane Color{1.0f, 1.0f, 1.0f, 1.0f};
    float UFactor = 0.0f, VFactor = 0.0f;
    UBOOL MipMapped = 1;
};

// Blend codes of the render state: the factor a colour is multiplied by before the addition.
enum EBlendCode : uint8_t
{
    BLEND_Zero = 0,
    BLEND_One = 1,
    BLEND_SourceColor = 2,
    BLEND_OneMinusSourceColor = 3,
    BLEND_SourceAlpha = 4,
    BLEND_OneMinusSourceAlpha = 5,
    BLEND_DestinationColor = 6,
};

// Depth comparisons of the render state.
enum EDepthCompare : uint8_t
{
    DEPTH_Never = 0,
    DEPTH_Less = 1,
    DEPTH_Equal = 2,
    DEPTH_LessEqual = 3,
    DEPTH_Greater = 4,
    DEPTH_NotEqual = 5,
    DEPTH_GreaterEqual = 6,
    DEPTH_Always = 7,
};

// Texture modes of the render state.
enum ETextureMode : uint8_t
{
    TEXMODE_Textured = 0,
    TEXMODE_Detail = 1,
    TEXMODE_Untextured = 2,
};

// The render state that the drawing operations, SetBlendState and the fog operations change.
struct FHardwareRenderState
{
    UBOOL Blending = 0;
    uint8_t SourceBlend = BLEND_One, DestinationBlend = BLEND_Zero;
    UBOOL DepthWrite = 1;
    uint8_t DepthCompare = DEPTH_LessEqual;
    UBOOL AlphaTest = 0;
    UBOOL VertexFog = 0;
    UBOOL DistanceFog = 0;
    FColor FogColor;
    float FogStart = 0.0f, FogEnd = 65535.0f;
    uint32_t DepthBias = 0;
    uint8_t TextureMode = TEXMODE_Textured;
    UBOOL SecondStage = 0;
    UBOOL PointFiltering = 0;
    uint32_t LastPolyFlags = 0; // the flags word SetBlendState saw last
    FTextureStage Stages[2];
};

// What the renderer last asked of distance fog (SetDistanceFog, EnableDistanceFog).
struct FFogInputs
{
    float FogEndGiven = 0.0f;
    FColor FogColorGiven;
    UBOOL ColorGivenIsBlack = 0;
    UBOOL FogToBlack = 0;
};

// The counts GetStats reports; zeroed by every Lock.
struct FHardwareStats
{
    int32_t Surfaces = 0, Polygons = 0, Tiles = 0, Batches = 0, Uploads = 0;
};

// Where AddVertices put the new vertices and indices.
struct FBatchSpace
{
    FHardwareVertex* Vertices;
    uint32_t* Indices;
    uint32_t FirstVertex; // the index of Vertices[0] in the batch
};

// The 14 options in declaration order, as a class's property list: the bools that follow each
// other share a 32-bit word, a bit each, as script packs them, so that a backend class laid out
// from its package puts every option where these members have it. UnclampedLightMapsOn is the
// option "UnclampedLightMaps" (the render device's query has that name).
#define VO_HARDWARE_OPTIONS(V, B, BOOLS)                                                                       \
    BOOLS(B(UseMipmapping, CPF_Config) B(UseTrilinear, CPF_Config) B(UseMultitexture, CPF_Config)             \
              B(UseVertexFog, CPF_Config) B(UseDistanceFog, CPF_Config) B(UsePrecache, CPF_Config)            \
                  B(UseVSync, CPF_Config))                                                                    \
    V(Int, _, MultiSamples, 1, CPF_Config, N)                                                                  \
    V(Int, _, Anisotropy, 1, CPF_Config, N)                                                                    \
    BOOLS(B(RayTracedShadows, CPF_Config) B(RayTracedAO, CPF_Config) B(RayTracedSoftShadows, CPF_Config))     \
    V(Float, _, RayTracedBounce, 1, CPF_Config, N)                                                             \
    BOOLS(B(UnclampedLightMapsOn, CPF_Config))

class UHardwareRenderDevice : public URenderDevice
{
public:
    using Super = URenderDevice;
    // A backend's record names URenderDevice as its super class.
    static UClass* StaticClass() { return URenderDevice::StaticClass(); }

    static constexpr int32_t MAX_BATCH_VERTICES = 16384;
    // A vertex's depth is its w x DEPTH_SCALE + DEPTH_BIAS: exactly 1 + 2^-15 and its negative.
    static constexpr float DEPTH_BIAS = 1.0f + 0x1p-15f;
    static constexpr float DEPTH_SCALE = -DEPTH_BIAS;

    // The options come first; the class's own script list stays empty, as its backends declare
    // the options through the static constructor.
    VO_DECLARE_PROPERTIES(VO_HARDWARE_OPTIONS)

    // Builds the device's own fields and leaves the options as the object system wrote them.
    UHardwareRenderDevice() {}

    // Declares the 14 options (category "Options") on the backend's class and sets the class
    // defaults of the render device fields. Each backend's static constructor calls it.
    static void StaticConstructor(UObject* DefaultObject);

    // Life and frame (Base/VoHardwareLife.cpp, Base/VoHardwareFrame.cpp).
    UBOOL Init(UViewport* InViewport, int32_t NewX, int32_t NewY, int32_t NewColorBytes, UBOOL Fullscreen) override;
    UBOOL SetRes(int32_t NewX, int32_t NewY, int32_t NewColorBytes, UBOOL Fullscreen) override;
    void Exit() override;
    void ShutdownAfterError() override;
    void Flush(UBOOL AllowPrecache) override;
    void Lock(FPlane FlashScale, FPlane FlashFog, FPlane ScreenClear, uint32_t LockFlags, uint8_t* HitData,
              int32_t* HitSize) override;
    void Unlock(UBOOL Blit) override;
    void ClearDepth(FSceneFrame* Frame) override;
    void PushHit(const uint8_t*, int32_t) override {}
    void PopHit(int32_t, UBOOL) override {}
    UBOOL QueryValue(float) override { return 0; }
    UBOOL SetColorScale(float Scale) override;
    UBOOL TracedShadowsActive() override { return TracedActive; }
    UBOOL UnclampedLightMaps() override { return UnclampedLightMapsOn; }

    // The traced scene (Src/Trace): inert unless traced shadows are active.
    void SetTraceLevel(FSceneFrame* Frame, FTraceLightInfo* Lights, int32_t Count) override;
    void BeginTraceFrame(FSceneFrame* Frame, AActor* Actor, int32_t Zone, FTraceSurfaceLight* Lights,
                         int32_t Count) override;
    void AddTraceMesh(FSceneFrame* Frame, AActor* Actor, FVector* Vertices, int32_t NumVertices,
                      FTraceTriangle* Triangles, int32_t NumTriangles) override;
    void SetTraceLights(FSceneFrame* Frame, FTraceMeshLighting* Lighting) override;
    void ForgetTraceLevel(ULevel* Level) override;
    UBOOL CanTraceShadows() override { return UnclampedLightMapsOn; }
    // The trace steps of the drawing operations (Src/Trace): the surface's record, consuming the
    // hand-over; the record of the selected mesh lights; a polygon point's light shares.
    uint64_t SurfaceTraceData(FSceneFrame& Frame, const FSurfaceInfo& Surface, const FSurfaceFacet& Facet);
    uint64_t MeshTraceData(uint32_t PolyFlags);
    void SetVertexShares(FHardwareVertex& Vertex, const FTransVertex& Point) const;

    // Render state and fog (Batch/VoBlendState.cpp, Batch/VoDistanceFog.cpp).
    UBOOL SetBlendMode(int32_t Type) override;
    void EnableDistanceFog(UBOOL Enable, UBOOL FogToBlack) override;
    UBOOL SetDistanceFog(float FogEnd, FPlane FogColor) override;

    // The drawing operations (Draw/VoDrawSurface.cpp, Draw/VoDrawPolygons.cpp, Draw/VoDraw2D.cpp).
    void DrawSurface(FSceneFrame* Frame, FSurfaceInfo& Surface, FSurfaceFacet& Facet) override;
    void DrawGouraudPolygon(FSceneFrame* Frame, FTextureInfo& Info, FTransVertex** Pts, int32_t NumPts,
                            uint32_t PolyFlags, FSpanBuffer* Span) override;
    void DrawTile(FSceneFrame* Frame, FTextureInfo& Info, float X, float Y, float XL, float YL, float U, float V,
                  float UL, float VL, FSpanBuffer* Span, float Z, FPlane Color, FPlane Fog,
                  uint32_t PolyFlags) override;
    void Draw2DLine(FSceneFrame* Frame, FPlane Color, uint32_t LineFlags, FVector P1, FVector P2) override;
    void Draw2DPoint(FSceneFrame* Frame, FPlane Color, uint32_t LineFlags, float X1, float Y1, float X2, float Y2,
                     float Z) override;
    void DrawScreenFlash() override;

    // Statistics, read-back and console commands (Base/VoHardwareReadBack.cpp, Base/VoHardwareExec.cpp).
    // Result holds at least STATS_TEXT_BYTES.
    static constexpr size_t STATS_TEXT_BYTES = 256;
    void GetStats(char* Result) override;
    // Viewport width x height pixels, bytes blue, green, red and alpha 0.
    void ReadPixels(FColor* Pixels) override;
    // "GetRes" and "RTDEBUG" after the render device's own commands.
    UBOOL Exec(const char* Cmd, FOutputDevice& Ar) override;

    // The backend contract, in slot order. The first four belong to traced shadows.
    virtual void BackendTraceFrame() {}
    virtual void BackendForgetTraceScene() {}
    virtual uint64_t BackendSurfaceTraceData(const FTraceSurfaceInfo&) { return 0; }
    virtual uint64_t BackendMeshTraceData(const FTraceMeshInfo&) { return 0; }
    // The device's name in log lines.
    virtual const char* BackendName() = 0;
    // Or-ed with 1 for full screen: the blit flags of the viewport's resize.
    virtual uint32_t BackendWindowFlags() = 0;
    // Makes the GPU device and what does not depend on the frame size; logs its own reason
    // and answers 0 on failure.
    virtual UBOOL BackendInit(UViewport* InViewport, int32_t NewX, int32_t NewY) = 0;
    // Safe at any time and more than once: waits for the GPU, ReleaseAllTextures, then the rest.
    virtual void BackendShutdown() = 0;
    // Whether the GPU device exists.
    virtual UBOOL BackendIsReady() = 0;
    virtual void BackendWaitIdle() = 0;
    // (Re)makes the frame image at the viewport's size, keeps FrameWidth and FrameHeight, clears.
    virtual void BackendBeginFrame(FPlane ScreenClear) = 0;
    virtual void BackendPresent(UBOOL Blit) = 0;
    virtual void BackendClearDepth() = 0;
    // Receives the new key before it replaces CurrentState.
    virtual void BackendSetState(const FHardwareState& NewState) = 0;
    // Draws BatchVertices and BatchIndices up to the pending counts with the state last bound.
    virtual void BackendDrawBatch(UBOOL Lines) = 0;
    // FrameWidth x FrameHeight pixels, rows from the top, bytes blue, green, red, alpha.
    virtual UBOOL BackendReadPixels(TArray<uint32_t>& Pixels) = 0;
    virtual FHardwareTexture* BackendCreateTexture(uint64_t CacheId, UBOOL Compressed, int32_t Width,
                                                   int32_t Height, int32_t MipCount) = 0;
    virtual void BackendBeginTextureUpdate(FHardwareTexture* Texture) = 0;
    // Memory for one mip: at least Rows x Pitch bytes, Pitch at least BytesPerRow.
    virtual uint8_t* BackendLockTextureMip(FHardwareTexture* Texture, int32_t Mip, int32_t BytesPerRow,
                                           int32_t Rows, int32_t& Pitch) = 0;
    virtual void BackendEndTextureUpdate(FHardwareTexture* Texture) = 0;
    virtual void BackendDestroyTexture(FHardwareTexture* Texture) = 0;

    // What the backends call: every texture to pending destruction and destroyed, the stages
    // emptied; and the destruction of what waits on the pending list.
    void ReleaseAllTextures();
    void DestroyPendingTextures();

    // The batcher (Batch/VoBatcher.cpp).
    // Builds the key for the primitive kind from the render state and binds it when it changed.
    void SetPrimitiveKind(UBOOL Lines);
    // Room for Count zeroed vertices and IndexCount indices in the pending batch.
    FBatchSpace AddVertices(int32_t Count, int32_t IndexCount);
    // A triangle fan, as a triangle list, and a line strip, as a line list; the new vertices.
    FHardwareVertex* AddFan(int32_t Count);
    FHardwareVertex* AddStrip(int32_t Count);
    // Draws the pending batch when it holds indices and empties it.
    void DrawPendingBatch();
    // Turns PolyFlags into the render state; binds nothing itself.
    void SetBlendState(uint32_t PolyFlags);

    // The texture cache (Textures/VoTextureCache.cpp): finds or makes the texture's record,
    // uploads it when it is new or changed and, unless only precaching, binds it to the stage.
    void CacheTexture(int32_t StageIndex, FTextureInfo& Info, uint32_t PolyFlags, UBOOL PrecacheOnly);
    void PrecacheTexture(FTextureInfo& Info, uint32_t PolyFlags) override;

    // The device's own fields; those the backends keep are marked "backend".
    SDL_Window* Window = nullptr; // the viewport's, set by Init before BackendInit
    UBOOL SizeCheckPending = 0;   // set by SetRes; backend: cleared once the swap chain was compared
    int32_t FrameWidth = 0, FrameHeight = 0; // backend: the frame image's size, 0 without one
    UBOOL FramePresented = 0;  // backend: set by BackendPresent, cleared when a frame begins
    UBOOL Locked = 0;
    UBOOL UploadOpen = 0;      // backend: texture uploads recorded and not yet submitted
    UBOOL CompressedSupported = 0; // backend: BC1 textures can be sampled
    UBOOL TracedActive = 0;    // backend: traced shadows run
    TMap<FTextureCacheId, FHardwareTexture*> TextureCache;
    TArray<FHardwareTexture*> PendingDestruction;
    FHardwareTexture* WhiteTexture = nullptr;
    uint32_t PaletteScratch[256] = {};
    FHardwareRenderState RenderState;
    float DepthMappingBias = DEPTH_BIAS, DepthMappingScale = DEPTH_SCALE; // set by Init
    FPlane FlashScale{0.5f, 0.5f, 0.5f, 0.0f}, FlashFog{0.0f, 0.0f, 0.0f, 0.0f};
    uint32_t LockFlags = 0;
    uint8_t* HitData = nullptr;
    int32_t* HitSize = nullptr;
    TArray<FHardwareVertex> BatchVertices; // grown, never shrunk: the counts say what is pending
    TArray<uint32_t> BatchIndices;
    int32_t BatchVertexCount = 0, BatchIndexCount = 0;
    FHardwareState CurrentState = {};
    UBOOL StateValid = 0; // CurrentState is what the backend has bound
    float ColorScale = 0.0f;
    FFogInputs FogInputs;
    float Gamma = 1.0f; // the client's brightness (0.1 at least) x 2.5; the present pass raises to its inverse
    FHardwareStats Stats;
    uint8_t TraceView = 0; // RTDEBUG's view, 0..4
    uint64_t TraceData = 0; // of the surface or polygon being drawn
    uint32_t TraceFlag = 0; // SceneFlags::SurfaceTrace or PolygonTrace
    UBOOL OverbrightPolygon = 0;
    // Its own storage: a backend class keeps the size of its script class.
    std::unique_ptr<FTracedScene> Trace = std::make_unique<FTracedScene>();

protected:
    // The steps of the traced frame that Lock and Unlock run while traced shadows are active.
    void BeginTracedFrame();
    void FinishTracedFrame();

private:
    // The traced scene's level part and its frame steps (Src/Trace).
    void BuildTraceLevel(ULevel* Level);
    void AddTraceMover(AMover* Mover);
    void UpdateTraceMovers();
    void AddTracePolygon(FTraceGeometry& Geometry, const int32_t* Indices, int32_t Count, uint32_t PolyFlags,
                         UTexture* Texture, const FVector& Base, const FVector& AxisU, const FVector& AxisV,
                         float PanU, float PanV);
    int32_t FindTraceMask(UTexture* Texture);
    void FillTraceRoom(const FTraceLightInfo& Light, FTraceRoom& Room);
    void ResetTraceFrame();
    void ComputeBounceLight();
    FVector TextureAverageColor(UTexture* Texture);
    // The stages let go of their textures: cache id 0, no record, colour 1, 1, 1, 1.
    void ForgetStageTextures();
    // The render state as SetRes leaves it.
    void ResetRenderState();
    // The 1 x 1 opaque white texture that stands in for an unused stage.
    void MakeWhiteTexture();
    // A line strip drawn untextured, the texture mode kept for what follows.
    FHardwareVertex* AddUntexturedStrip(int32_t Count);
    // The passes of a surface (Src/Draw/VoDrawSurface.cpp).
    void EmitSurfaceFirstPass(FSceneFrame& Frame, FSurfaceInfo& Surface, FSurfaceFacet& Facet,
                              const FHardwareColor& Diffuse, UBOOL OnePass);
    void EmitSurfaceLayer(FSurfaceFacet& Facet, FTextureInfo& Layer, float Centre, const FHardwareColor& Diffuse);
    void EmitSurfaceDetail(FSceneFrame& Frame, FSurfaceFacet& Facet, FTextureInfo& Detail);
    void EmitSurfaceSelection(FSurfaceFacet& Facet, uint32_t PolyFlags);
    // RTDEBUG's word, or its help.
    void ExecTraceView(const char* Str, FOutputDevice& Ar);
    // A new record for the texture, sized and in the cache; a texture with no mip within
    // 256 x 256 is a fatal error.
    FHardwareTexture* CreateCachedTexture(FTextureInfo& Info);
    // Writes every mip of the record from the texture's mips (Textures/VoTextureUpload.cpp).
    void UploadTexture(FHardwareTexture* Texture, FTextureInfo& Info, uint32_t PolyFlags);
};
VO_CLASS_SCHEMA_OF(UHardwareRenderDevice, VO_NO_PROPERTIES)
