// Meshes as objects: construction, the skins, the scale and the primitive's questions that a
// mesh answers with its owner's cylinder.
#include "VoMesh.h"

#include <cmath>
#include <new>
#include <utility>

#include "VoActor.h"
#include "VoMeshIndexVerdict.h"
#include "Y3DMesh.h"

void UMesh::ConstructFields()
{
    Super::ConstructFields();
    // The bytes past the primitive came from the defaults or a template: none of it is ours.
    uint8_t* Own = reinterpret_cast<uint8_t*>(&Vertices);
    // Relies on declaration order: the fields from Vertices through EditVertex are cleared. It
    // must precede the placement news, whose constructed arrays it would otherwise wipe.
    __builtin_memset(Own, 0, reinterpret_cast<uint8_t*>(&EditVertex + 1) - Own);
    ::new (&Vertices) TLazyArray<FMeshVert>;
    ::new (&Triangles) TLazyArray<FMeshTri>;
    ::new (&Connections) TLazyArray<FMeshVertConnect>;
    ::new (&VertexLinks) TLazyArray<int32_t>;
    MeshScale = FVector(1.0f, 1.0f, 1.0f);
    AndPolyFlags = -1;
}

void UMesh::Destroy()
{
    ForgetMeshIndexVerdict(*this); // a later mesh may take this address
    delete SkeletalMesh;
    SkeletalMesh = nullptr;
    Super::Destroy();
}

const FMeshSequence* UMesh::FindAnimSeq(FName Name) const
{
    for (int32_t i = 0; i < Sequences.Num(); i++)
    {
        if (Sequences(i).SeqName == Name)
            return &Sequences(i);
    }
    return nullptr;
}

FMeshSequence* UMesh::FindAnimSeq(FName Name)
{
    // as_const selects the const overload; without it this function would call itself.
    return const_cast<FMeshSequence*>(std::as_const(*this).FindAnimSeq(Name));
}

// The owner's skin for the index wins. After it, a nonzero index prefers the mesh's own skin to
// the owner's Skin, while index 0 prefers the owner's Skin. An index outside Skins can still get
// the owner's Skin, else null.
UTexture* UMesh::GetSkinTexture(int32_t Index, AActor* Owner)
{
    if (Owner && Owner->GetSkin(Index))
        return Owner->GetSkin(Index);
    UTexture* Own = Index >= 0 && Index < Skins.Num() ? Skins(Index) : nullptr;
    if (Index != 0 && Own)
        return Own;
    if (Owner && Owner->Skin)
        return Owner->Skin;
    return Own;
}

void UMesh::SetScale(const FVector& Scale)
{
    MeshScale = Scale;
}

UBOOL UMesh::LineCheck(FCollisionHit& Hit, AActor* Owner, const FVector& End, const FVector& Start,
                       const FVector& Extent, uint32_t ExtraNodeFlags)
{
    // Negative zero compares equal to zero too, so such an extent is passed on as plain positive
    // zeros.
    const bool Zero = Extent.X == 0.0f && Extent.Y == 0.0f && Extent.Z == 0.0f;
    return UPrimitive::LineCheck(Hit, Owner, End, Start, Zero ? FVector(0.0f, 0.0f, 0.0f) : Extent, ExtraNodeFlags);
}

FSphere UMesh::GetRenderBoundingSphere(const AActor*)
{
    return FSphere();
}

void ULodMesh::ConstructFields()
{
    Super::ConstructFields();
    // The base call clears only UMesh's fields, so this class clears its own range, again by
    // declaration order.
    uint8_t* Own = reinterpret_cast<uint8_t*>(&CollapsePoints);
    __builtin_memset(Own, 0, reinterpret_cast<uint8_t*>(&StoredFrameVerts + 1) - Own);
}

void ULodMesh::SetScale(const FVector& Scale)
{
    Super::SetScale(Scale);
    const float Largest = std::fmax(std::fabs(Scale.X), std::fmax(std::fabs(Scale.Y), std::fabs(Scale.Z)));
    // Uses the bounding sphere as it is now, so a later change to it needs another call. 0.0078125
    // is 1/128: W 256 with scale (1, -2, 0.5) gives 256 / 128 * 2 = 4.
    LodRadius = BoundingSphere.W * 0.0078125f * Largest;
}
