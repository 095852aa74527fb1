// The batcher: state keys built from the render state, and the pending batch of vertices and
// indices that one draw call of the backend takes.
#include <cstring>

#include "VoHardwareRenderDevice.h"

namespace
{
// The shader constants of the distance fog, zero while it is off.
void FillDistanceFog(const FHardwareRenderState& State, SceneConstants& Scene)
{
    // While fog is off, its fields keep the zeros of the caller's key, so a leftover colour or
    // range cannot split a batch.
    if (!State.DistanceFog)
        return;
    Scene.Flags |= SceneFlags::DistanceFog;
    const uint8_t Bytes[4] = {State.FogColor.R, State.FogColor.G, State.FogColor.B, State.FogColor.A};
    for (int32_t i = 0; i < 4; i++)
        Scene.FogColor[i] = Bytes[i] / 255.0f;
    Scene.FogEnd = State.FogEnd;
    // Start 0 and end 2000 give 0.0005; equal distances give 0 instead of a division by zero.
    Scene.FogScale = State.FogEnd != State.FogStart ? 1.0f / (State.FogEnd - State.FogStart) : 0.0f;
}

float ScreenScaleOf(int32_t FrameSize)
{
    // Clip space is 2 units across, so a frame 640 pixels wide gives 0.003125 per pixel.
    return FrameSize > 0 ? 2.0f / static_cast<float>(FrameSize) : 0.0f;
}
}

// The key is zeroed whole first: it is compared as raw bytes.
void UHardwareRenderDevice::SetPrimitiveKind(UBOOL Lines)
{
    const FHardwareRenderState& State = RenderState;
    FHardwareState Key;
    std::memset(&Key, 0, sizeof(Key));
    SceneConstants& Scene = Key.Scene;
    Key.PipelineBits = Lines ? PipelineBits::Lines : 0;
    // The factors enter the key only while blending is on; stale ones would otherwise make equal
    // states compare as different.
    if (State.Blending)
        Key.PipelineBits |= PipelineBits::Blending | (uint32_t(State.SourceBlend) << PipelineBits::SourceShift) |
                            (uint32_t(State.DestinationBlend) << PipelineBits::DestinationShift);
    Key.DepthWrite = State.DepthWrite ? 1 : 0;
    Key.DepthCompare = State.DepthCompare;
    Key.DepthBias = State.DepthBias;
    // White stays bound on a stage that is untextured, switched off or has no texture.
    Key.Stage0Texture = WhiteTexture;
    Key.Stage1Texture = WhiteTexture;
    if (State.TextureMode != TEXMODE_Untextured)
    {
        const FTextureStage& Stage0 = State.Stages[0];
        const FTextureStage& Stage1 = State.Stages[1];
        Scene.Flags |= SceneFlags::Textured | (State.TextureMode == TEXMODE_Detail ? SceneFlags::DetailPass : 0);
        if (Stage0.Texture)
        {
            Key.Stage0Texture = Stage0.Texture;
            // Bit 0 is point filtering and bit 1 mipmaps, so both together give 3; stage 1 takes
            // only the mipmap bit.
            Key.Stage0Sampler = (State.PointFiltering ? 1u : 0u) | (Stage0.MipMapped ? 2u : 0u);
        }
        if (State.SecondStage)
        {
            Scene.Flags |= SceneFlags::SecondStage;
            if (Stage1.Texture)
            {
                Key.Stage1Texture = Stage1.Texture;
                Key.Stage1Sampler = Stage1.MipMapped ? 2u : 0u;
            }
        }
    }
    if (State.VertexFog)
        Scene.Flags |= SceneFlags::VertexFog;
    if (State.AlphaTest)
        Scene.Flags |= SceneFlags::AlphaTest;
    FillDistanceFog(State, Scene);
    Scene.ScreenScale[0] = ScreenScaleOf(FrameWidth);
    Scene.ScreenScale[1] = ScreenScaleOf(FrameHeight);
    if ((Scene.Flags & SceneFlags::Textured) && Key.Stage0Texture && Key.Stage0Texture->HalfScale)
        Scene.Flags |= SceneFlags::Stage0HalfScale;
    if ((Scene.Flags & SceneFlags::SecondStage) && Key.Stage1Texture && Key.Stage1Texture->HalfScale)
        Scene.Flags |= SceneFlags::Stage1HalfScale;
    // The draw methods must set the overbright and trace members before they add a fan, because
    // they are read here; lines ignore both.
    if (!Lines && OverbrightPolygon)
        Scene.Flags |= SceneFlags::Overbright;
    if (!Lines && TraceData)
    {
        // The trace data is part of the compared key, so polygons with different trace data never
        // share a batch.
        Scene.SetTraceData(TraceData);
        Scene.Flags |= TraceFlag | (RayTracedAO ? SceneFlags::TraceAO : 0) |
                       (RayTracedSoftShadows ? SceneFlags::TraceSoftShadows : 0);
        Key.PipelineBits |= PipelineBits::Traced;
    }
    if (StateValid && std::memcmp(&Key, &CurrentState, sizeof(Key)) == 0)
        return;
    // The pending vertices were collected under the old state, so they are drawn before the
    // backend and CurrentState change; DrawPendingBatch still reads the old line bit.
    DrawPendingBatch();
    BackendSetState(Key);
    CurrentState = Key;
    StateValid = 1;
}

void UHardwareRenderDevice::DrawPendingBatch()
{
    // Vertices without indices, such as a fan of two, are dropped without a draw call.
    if (BatchIndexCount > 0)
    {
        BackendDrawBatch(CurrentState.PipelineBits & PipelineBits::Lines);
        Stats.Batches++;
    }
    BatchVertexCount = 0;
    BatchIndexCount = 0;
}

// A single primitive larger than a whole batch has no backend that could draw it.
FBatchSpace UHardwareRenderDevice::AddVertices(int32_t Count, int32_t IndexCount)
{
    check(Count >= 0 && Count <= MAX_BATCH_VERTICES && IndexCount >= 0);
    // Only the vertex count closes a full batch; the index array simply grows with what is added.
    if (BatchVertexCount + Count > MAX_BATCH_VERTICES)
        DrawPendingBatch();
    if (BatchVertices.Num() < BatchVertexCount + Count)
        BatchVertices.Add(BatchVertexCount + Count - BatchVertices.Num());
    if (BatchIndices.Num() < BatchIndexCount + IndexCount)
        BatchIndices.Add(BatchIndexCount + IndexCount - BatchIndices.Num());
    // The pointers are taken after the arrays have grown, since growing may move them; use them
    // before the next AddVertices. FirstVertex counts from the start of the batch.
    FBatchSpace Space{BatchVertices.GetData() + BatchVertexCount, BatchIndices.GetData() + BatchIndexCount,
                      static_cast<uint32_t>(BatchVertexCount)};
    // Callers fill only the fields they need; the rest, such as Specular or Over, must not keep
    // values of an earlier batch.
    std::memset(static_cast<void*>(Space.Vertices), 0, sizeof(FHardwareVertex) * size_t(Count));
    BatchVertexCount += Count;
    BatchIndexCount += IndexCount;
    return Space;
}

// A fan of n vertices is the n - 2 triangles (first, first + i + 1, first + i + 2).
FHardwareVertex* UHardwareRenderDevice::AddFan(int32_t Count)
{
    // This comes before the space is reserved: a changed state draws the batch and resets the
    // counts, and the new vertices must land after that.
    SetPrimitiveKind(0);
    const int32_t Triangles = Count > 2 ? Count - 2 : 0;
    FBatchSpace Space = AddVertices(Count, Triangles * 3);
    for (int32_t i = 0; i < Triangles; i++)
    {
        // With FirstVertex 10 and four vertices the indices are 10, 11, 12 and 10, 12, 13.
        Space.Indices[i * 3 + 0] = Space.FirstVertex;
        Space.Indices[i * 3 + 1] = Space.FirstVertex + uint32_t(i) + 1;
        Space.Indices[i * 3 + 2] = Space.FirstVertex + uint32_t(i) + 2;
    }
    return Space.Vertices;
}

// A strip of n vertices is the n - 1 segments (first + i, first + i + 1).
FHardwareVertex* UHardwareRenderDevice::AddStrip(int32_t Count)
{
    SetPrimitiveKind(1);
    // Five points give 4 segments and 8 indices; a closed outline has to repeat its first point.
    const int32_t Segments = Count > 1 ? Count - 1 : 0;
    FBatchSpace Space = AddVertices(Count, Segments * 2);
    for (int32_t i = 0; i < Segments; i++)
    {
        Space.Indices[i * 2 + 0] = Space.FirstVertex + uint32_t(i);
        Space.Indices[i * 2 + 1] = Space.FirstVertex + uint32_t(i) + 1;
    }
    return Space.Vertices;
}
