// The checks a loaded mesh passes before anything poses it: every frame of every sequence
// inside the stored frames, their vertices and their boxes, and a level-of-detail mesh's
// remap inside its stored frames. Sizes are multiplied in 64 bits, so a damaged count cannot
// wrap into a small one.
#include "VoMesh.h"

#include "VoOutputDevice.h"

namespace
{
// An array's storage stays below 2 GB (FArray::Realloc).
constexpr uint64_t ARRAY_BYTE_LIMIT = 0x80000000u;

[[noreturn]] void Refuse(const UMesh* Mesh, const char* What, int64_t Value, int64_t Limit)
{
    appThrowf("Mesh %s: %s %lld, outside its data (%lld)", Mesh->GetPathText(), What, static_cast<long long>(Value),
              static_cast<long long>(Limit));
}
}

int64_t UMesh::FrameVertsNeeded() const
{
    // Without a sequence a mesh poses frame 0, so a mesh with vertices needs a frame.
    return int64_t(VertsPerFrame) * (FrameCount > 0 ? FrameCount : 1);
}

void UMesh::ValidateLoaded(int32_t StoredVertices) const
{
    if (VertsPerFrame < 0 || FrameCount < 0)
        Refuse(this, VertsPerFrame < 0 ? "vertices per frame" : "frame count",
               VertsPerFrame < 0 ? VertsPerFrame : FrameCount, 0);
    if (FrameVertsNeeded() > StoredVertices)
        Refuse(this, "vertices of its frames", FrameVertsNeeded(), StoredVertices);
    for (int32_t i = 0; i < Sequences.Num(); i++)
    {
        const FMeshSequence& Seq = Sequences(i);
        if (Seq.FirstFrame < 0 || Seq.SeqFrameCount < 0)
            Refuse(this, "sequence frame", Seq.FirstFrame < 0 ? Seq.FirstFrame : Seq.SeqFrameCount, 0);
        const int64_t End = int64_t(Seq.FirstFrame) + Seq.SeqFrameCount;
        if (Seq.SeqFrameCount > 0 && End > FrameCount)
            Refuse(this, "sequence end", End, FrameCount);
        if (Seq.SeqFrameCount > 0 && End > FrameBoxes.Num())
            Refuse(this, "sequence end past the frame boxes", End, FrameBoxes.Num());
    }
}

void ULodMesh::ValidateRemap() const
{
    if (VertsPerFrame < 0 || FrameCount < 0 || StoredFrameVerts < 0)
        Refuse(this, "remapped frame size", StoredFrameVerts, 0);
    if (AnimVertRemap.Num() < VertsPerFrame)
        Refuse(this, "remapped vertices", VertsPerFrame, AnimVertRemap.Num());
    for (int32_t j = 0; j < VertsPerFrame; j++)
    {
        if (AnimVertRemap(j) >= StoredFrameVerts)
            Refuse(this, "remap entry", AnimVertRemap(j), StoredFrameVerts);
    }
    if (int64_t(FrameCount) * StoredFrameVerts > Vertices.Num())
        Refuse(this, "stored vertices", int64_t(FrameCount) * StoredFrameVerts, Vertices.Num());
    // The remapped frames replace the stored ones in one array: a damaged count must be a load
    // error, not a request for more memory than an array can hold.
    const int64_t RemappedBytes = int64_t(FrameCount) * VertsPerFrame * int64_t(sizeof(FMeshVert));
    if (uint64_t(RemappedBytes) >= ARRAY_BYTE_LIMIT)
        Refuse(this, "remapped vertex bytes", RemappedBytes, int64_t(ARRAY_BYTE_LIMIT));
}

void ULodMesh::ValidateLodLoaded() const
{
    if (SpecialVertCount < 0 || SpecialVertCount > VertsPerFrame)
        Refuse(this, "special vertices", SpecialVertCount, VertsPerFrame);
    // A draw takes the special vertices and up to the model's full count from one posed
    // frame, and sizes its vertex buffer by that sum: it must be vertices the frame has.
    const int64_t Drawn = int64_t(SpecialVertCount) + ModelVertCount;
    if (ModelVertCount < 0 || Drawn > VertsPerFrame)
        Refuse(this, "model vertices", ModelVertCount < 0 ? ModelVertCount : Drawn, VertsPerFrame);
}
