// A posed mesh handed to the device's traced-shadow scene, the skin texture a trace triangle
// carries, and the debug box of the wire displays.
#include "Mesh/VoMeshDraw.h"
#include "VoActor.h"
#include "VoClientClasses.h"
#include "VoMesh.h"
#include "VoRenderDevice.h"
#include "VoSceneFrame.h"

// Serves the traced-shadow scene with world-space vertices and skin textures, and draws boxes as
// lines. The functions share no state of their own and need no order between them.
// AddMeshToTraceScene keeps its world positions in GMem only until AddTraceMesh returns, so the
// device must have finished with them or copied them by then.
void AddMeshToTraceScene(FSceneFrame* Frame, AActor* Owner, const FTransVertex* Vertices, int32_t VertexCount,
                         FTraceTriangle* Triangles, int32_t TriangleCount)
{
    FMemoryMark Mark(GMem);
    auto* World = reinterpret_cast<FVector*>(GMem.PushBytes(static_cast<int32_t>(sizeof(FVector)) * VertexCount,
                                                            alignof(FVector)));
    for (int32_t i = 0; i < VertexCount; i++)
        World[i] = Vertices[i].ViewPoint.TransformPointBy(Frame->ViewToWorld);
    Frame->Viewport->RenDev->AddTraceMesh(Frame, Owner, World, VertexCount, Triangles, TriangleCount);
    Mark.Pop();
}

UTexture* GetTraceSkinTexture(FSceneFrame* Frame, AActor* Owner, UMesh* Mesh, int32_t Index)
{
    if (Index < 0 || Index >= Mesh->Skins.Num())
        return nullptr;
    UTexture* Texture = Mesh->GetSkinTexture(Index, Owner);
    // The actor's own skin wins over the mesh's, but only the first 8 slots have one; later slots
    // keep the mesh's texture.
    if (Index < 8 && Owner->MultiSkins[Index] && Owner->MultiSkins[Index] != Texture)
        Texture = Owner->MultiSkins[Index];
    if (!Texture)
        return nullptr;
    Texture->Update(Frame->Viewport->CurrentTime);
    return Texture->CurrentAnimFrame ? Texture->CurrentAnimFrame : Texture;
}

void DrawWireBox(FSceneFrame* Frame, const FVector& Min, const FVector& Max, const FPlane& Color)
{
    URenderDevice* Device = Frame->Viewport->RenDev;
    // Bits 1, 2 and 4 choose the maximum on X, Y and Z, so corner 5 is (Max.X, Min.Y, Max.Z).
    // Skipping axes already set in the loop below gives each of the 12 edges once.
    const auto Corner = [&](int32_t Bits) {
        return FVector(Bits & 1 ? Max.X : Min.X, Bits & 2 ? Max.Y : Min.Y, Bits & 4 ? Max.Z : Min.Z);
    };
    // Each edge joins two corners that differ in one axis bit.
    for (int32_t Bits = 0; Bits < 8; Bits++)
        for (int32_t Axis = 1; Axis < 8; Axis <<= 1)
            if (!(Bits & Axis))
                Device->Draw3DLine(Frame, Color, 2, Corner(Bits), Corner(Bits | Axis));
}
