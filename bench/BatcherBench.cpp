// The hardware base's batcher: a frame of 100,000 triangles, each a fan of three vertices
// through SetBlendState and AddFan, every vertex filled as a Gouraud polygon's is (position
// with the depth mapping, texture coordinates times the stage factors, a lit colour), into a
// backend that discards its batches. Once with one state, once with a state change every
// 8 polygons, and once more through DrawGouraudPolygon itself (texture binding included).
// The floor, timed alike in the same run, is a memcpy of as many 76-byte vertices and 32-bit
// indices into a batch-sized buffer.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "BenchSupport.h"
#include "Draw/VoVertexColor.h"
#include "DiscardingBackend.h"
#include "VoHardwareRenderDevice.h"
#include "VoSceneFrame.h"
#include "VoTexture.h"
#include "VoTransformedPoint.h"

namespace
{
constexpr int32_t TRIANGLES = 100000;
constexpr int32_t STATE_RUN = 8;

// What a Gouraud polygon's vertex is made from: the transformed point's screen position and
// reciprocal depth, its texture coordinates and its light.
struct FSourcePoint
{
    float X, Y, RZ, U, V;
    float Light[3];
};

uint8_t LitByte(float Texture, float Light)
{
    return RoundToByte(Texture * Light * 255.0f);
}

// One frame: every triangle a fan of three, the state switching between opaque and
// translucent every Run polygons (never when Run is 0).
void DrawFrame(UDiscardingBackend* Device, const std::vector<FSourcePoint>& Points, int32_t Run)
{
    const FPlane None(0, 0, 0, 0);
    Device->Lock(FPlane(0.5f, 0.5f, 0.5f, 0.0f), None, None, 0, nullptr, nullptr);
    const FTextureStage& Stage = Device->RenderState.Stages[0];
    for (int32_t Triangle = 0; Triangle < TRIANGLES; Triangle++)
    {
        Device->SetBlendState(Run && (Triangle / Run) % 2 ? 0x4u : 0u);
        FHardwareVertex* Vertex = Device->AddFan(3);
        for (int32_t i = 0; i < 3; i++, Vertex++)
        {
            const FSourcePoint& Point = Points[size_t(Triangle) * 3 + size_t(i)];
            SetPosition(*Vertex, Point.X - 0.5f, Point.Y - 0.5f, Point.RZ, Device->DepthMappingScale,
                        Device->DepthMappingBias);
            Vertex->TexCoord[0] = Point.U * Stage.UFactor;
            Vertex->TexCoord[1] = Point.V * Stage.VFactor;
            Vertex->Diffuse.R = LitByte(Stage.Color.X, Point.Light[0]);
            Vertex->Diffuse.G = LitByte(Stage.Color.Y, Point.Light[1]);
            Vertex->Diffuse.B = LitByte(Stage.Color.Z, Point.Light[2]);
            Vertex->Diffuse.A = 255;
        }
    }
    Device->Unlock(1);
}

// The same frame through DrawGouraudPolygon, one texture bound throughout.
void DrawFrameAsPolygons(UDiscardingBackend* Device, std::vector<FTransVertex>& Points, FTextureInfo& Info)
{
    const FPlane None(0, 0, 0, 0);
    FSceneFrame Frame;
    Frame.InvProjection = FVector(0, 0, 1.0f);
    Device->Lock(FPlane(0.5f, 0.5f, 0.5f, 0.0f), None, None, 0, nullptr, nullptr);
    for (int32_t Triangle = 0; Triangle < TRIANGLES; Triangle++)
    {
        FTransVertex* Corners[3] = {&Points[size_t(Triangle) * 3], &Points[size_t(Triangle) * 3 + 1],
                                    &Points[size_t(Triangle) * 3 + 2]};
        Device->DrawGouraudPolygon(&Frame, Info, Corners, 3, 0, nullptr);
    }
    Device->Unlock(1);
}
}

int main()
{
    std::printf("no peer: the batcher's vertex records and state rules are this device's own and no library "
                "batches them; memcpy of as many vertices is a floor.\n");
    static FMallocAnsi Malloc;
    StartObjectBench(Malloc);
    StayOnThisProcessor();
    UDiscardingBackend* Device = MakeDiscardingBackend();
    FHardwareTexture White;
    Device->WhiteTexture = &White;
    Device->RenderState.Stages[0].UFactor = 1.0f / 256.0f;
    Device->RenderState.Stages[0].VFactor = 1.0f / 256.0f;

    std::vector<FSourcePoint> Points(size_t(TRIANGLES) * 3);
    for (size_t i = 0; i < Points.size(); i++)
    {
        const float F = static_cast<float>(i % 997);
        Points[i] = {F * 0.6f, F * 0.45f, 1.0f / (F + 10.0f), F, F * 0.5f, {0.5f, 0.75f, F / 997.0f}};
    }

    DrawFrame(Device, Points, 0); // the batch reaches its full size once
    const FSpread OneState = CpuSpread([&] { DrawFrame(Device, Points, 0); });
    const FSpread Changing = CpuSpread([&] { DrawFrame(Device, Points, STATE_RUN); });

    std::vector<FTransVertex> Transformed(Points.size());
    for (size_t i = 0; i < Points.size(); i++)
    {
        FTransVertex& T = Transformed[i];
        std::memset(static_cast<void*>(&T), 0, sizeof(T));
        T.PixelX = Points[i].X;
        T.PixelY = Points[i].Y;
        T.ProjScale = Points[i].RZ;
        T.U = Points[i].U;
        T.V = Points[i].V;
        T.Light = FPlane(Points[i].Light[0], Points[i].Light[1], Points[i].Light[2], 0.0f);
    }
    FTextureMip Mip;
    Mip.USize = Mip.VSize = 256;
    std::vector<uint8_t> Texels(256 * 256, 7);
    Mip.DataPtr = Texels.data();
    std::vector<FColor> Palette(256, FColor(10, 20, 30, 255));
    FTextureInfo Info;
    Info.CacheID = 0x1234;
    Info.Format = TEXF_P8;
    Info.UScale = Info.VScale = 1.0f;
    Info.NumMips = 1;
    Info.Mips[0] = &Mip;
    Info.Palette = Palette.data();
    DrawFrameAsPolygons(Device, Transformed, Info);
    const FSpread Polygons = CpuSpread([&] { DrawFrameAsPolygons(Device, Transformed, Info); });

    const size_t VertexCount = size_t(TRIANGLES) * 3;
    std::vector<FHardwareVertex> SourceVertices(VertexCount);
    std::vector<uint32_t> SourceIndices(VertexCount);
    std::memset(static_cast<void*>(SourceVertices.data()), 1, VertexCount * sizeof(FHardwareVertex));
    std::vector<FHardwareVertex> Batch(UHardwareRenderDevice::MAX_BATCH_VERTICES);
    std::vector<uint32_t> BatchIndices(UHardwareRenderDevice::MAX_BATCH_VERTICES);
    const size_t Chunk = size_t(UHardwareRenderDevice::MAX_BATCH_VERTICES / 3 * 3);
    const FSpread Floor = CpuSpread([&] {
        for (size_t First = 0; First < VertexCount; First += Chunk)
        {
            const size_t Count = std::min(Chunk, VertexCount - First);
            std::memcpy(static_cast<void*>(Batch.data()), &SourceVertices[First], Count * sizeof(FHardwareVertex));
            std::memcpy(BatchIndices.data(), &SourceIndices[First], Count * sizeof(uint32_t));
            benchmark::DoNotOptimize(Batch.data());
            benchmark::DoNotOptimize(BatchIndices.data());
        }
    });

    std::printf("batcher, a frame of %d triangles (fans of 3), %d rounds (CPU time)\n", TRIANGLES,
                COMPARISON_ROUNDS);
    PrintComparison("one state", OneState, "memcpy floor", Floor, 1e3, "ms");
    PrintComparison("a state change every 8 polygons", Changing, "memcpy floor", Floor, 1e3, "ms");
    PrintComparison("through DrawGouraudPolygon", Polygons, "memcpy floor", Floor, 1e3, "ms");
    std::printf("a 10,000-polygon frame: %.3f ms with one state, %.3f ms with changes, %.3f ms through "
                "DrawGouraudPolygon (least round / 10)\n",
                OneState.Min * 1e3 / 10.0, Changing.Min * 1e3 / 10.0, Polygons.Min * 1e3 / 10.0);
    Device->WhiteTexture = nullptr;
    Device->Exit();
    return 0;
}
