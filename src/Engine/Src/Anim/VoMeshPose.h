// What vertex and level-of-detail meshes share when they pose a frame: the owner's item in
// the resource cache, the coordinate system, the frames a sequence blends and the loops that
// unpack, blend and write vertices.
#pragma once

#include "VoActor.h"
#include "VoCache.h"
#include "VoMesh.h"

// The posed frame of one owner actor: this header, then room for the mesh's VertsPerFrame
// positions in mesh units.
struct FMeshPoseItem
{
    UMesh* Mesh;
    int32_t VertexRoom;   // positions the item has room for
    float LastFrame;
    FName LastSequence;
    int32_t CachedCount;  // positions posed so far
    float TweenProgress;

    FVector* Positions() { return reinterpret_cast<FVector*>(this + 1); }
};

// Two stored frames and how far to blend from the first to the second.
struct FMeshFrames
{
    int32_t A = 0;
    int32_t B = 0;
    float Alpha = 0.0f;
};

// Where posed vertices go: Size bytes apart from Result, (P - Origin) in Coords.
struct FMeshPoseOutput
{
    FVector* Result;
    int32_t Size;
    const FCoords& Coords;
    FVector Origin;

    void Write(int32_t Index, const FVector& P) const
    {
        *reinterpret_cast<FVector*>(reinterpret_cast<uint8_t*>(Result) + int64_t(Index) * Size) =
            (P - Origin).TransformPointBy(Coords);
    }
};

// A sequence that has frames to pose, or null: none of that name, or one of no frames.
const FMeshSequence* PlayableSequence(const UMesh& Mesh, FName Name);

// The frames of Seq at frame position F (0 to 1 over the sequence, negative or NaN as 0): the
// nearest frame below, halves to even, and the next one, wrapping to the first; frame 0
// without a sequence.
FMeshFrames FramesAt(const FMeshSequence* Seq, float F);

// One pose of a mesh for an owner: the owner's item in the cache, locked while the call lives
// (an item built for another mesh is flushed and a new one made), the caller's coordinate
// system carried into mesh space, where the vertices go, and the sequence and frame position
// of the actor that animates the owner (its Owner when it is animated by its owner).
class FMeshPoseCall
{
public:
    FMeshPoseCall(UMesh& Mesh, const AActor& Owner, FCoords& Coords, FVector* Result, int32_t Size);
    ~FMeshPoseCall() { Item->Unlock(); }
    FMeshPoseCall(const FMeshPoseCall&) = delete;
    FMeshPoseCall& operator=(const FMeshPoseCall&) = delete;

    // A frame position below 0 on an item that holds a pose to start from.
    bool Tweening() const { return F < 0.0f && !New; }
    // The first frame of the sequence a tween heads for (frame 0 without one).
    int32_t TweenTarget() const { return Seq ? Seq->FirstFrame : 0; }
    // How far the tween moves on this call: 1 - F / the last frame position, when the item
    // last tweened toward this sequence and that lies in 0..1; else 0, and the item's sequence
    // becomes this one.
    float TweenAlpha();

    FResourceItem* Item = nullptr;
    bool New = false;
    FMeshPoseItem* Pose;
    const AActor& Anim;
    const FMeshSequence* Seq;
    const float F;
    const FMeshPoseOutput Out;
};

// The first Count vertices blended between two frames, kept in the item and written.
void PoseFrames(const UMesh& Mesh, const FMeshFrames& Frames, int32_t Count, FVector* Positions,
                const FMeshPoseOutput& Out);

// The first Count cached vertices moved Alpha of the way to the target frame, kept and written.
void TweenToward(const UMesh& Mesh, int32_t Target, float Alpha, int32_t Count, FVector* Positions,
                 const FMeshPoseOutput& Out);
