// The engine object that holds one actor's skeletal mesh state.
//
// An actor whose mesh carries animation-library data keeps one of these in `Y3DOurMeshState`,
// with the actor as outer: it is saved with the level and found by name like any object, and
// its second base is the library's run-time state (bone nodes, group states, IK targets,
// attachments). On top of that it keeps what only the engine needs: the mesh it was built for,
// the IK targets scripts set, the group the latent finish waits for, and the time stamps that
// keep the per-frame work to once a level tick.
//
// Stream form after the object header: the tag 0xFFFFDE80, `StateVersion` and the library's
// data version; then `MeshName`, `FinishAnimGroup`, the IK records and `LastAnimSequence`; then
// the library state at that data version. A stream without the tag is an older one: a name
// (dropped) and the library state at data version 11.
#pragma once

#include "VoClassSchema.h"
#include "VoEngineClasses.h"
#include "Y3DMeshState.h"

// An IK target a script set for one chain, kept so that it can follow an actor.
struct Y3DIKTARVEX
{
    static constexpr const char* SectionName = "Y3DIKTARVEX";
    static constexpr int32_t MinArchiveBytes = 36;
    // The only kind of record there is; every saved record says so.
    static constexpr int32_t Kind = 1;

    int32_t RecordKind = Kind;
    Y3DSTRING ChainName;
    int32_t TargetIndex = 0; // into the state's IKTargets; not stored, relink finds it again
    int32_t Relative = 0; // 1: follows TargetActor; anything else: absolute world values
    Y3DSTRING TargetActorName;
    AActor* TargetActor = nullptr; // not stored, found again by name
    FVector TargetOffset; // world position, or offset in the target actor's frame
    FRotator TargetRotation;
};
FArchive& operator<<(FArchive& Ar, Y3DIKTARVEX& Record);

class UY3DMESHSTATE : public UObject, public Y3DMESHSTATE
{
    DECLARE_CLASS(UY3DMESHSTATE, UObject)

public:
    // The version of the object's own part of the stream that this code writes.
    static constexpr int32_t CURRENT_STATE_VERSION = 2;
    static constexpr int32_t STREAM_TAG = static_cast<int32_t>(0xFFFFDE80u);
    // The library data version of a stream without the tag.
    static constexpr int32_t UNTAGGED_Y3D_VERSION = 11;
    static constexpr double NEVER = -1000000.0;

    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)

    void Serialize(FArchive& Ar) override;

    // The object around a library state: every state the engine makes is one of these, and
    // the library's callbacks and attachments hand the library part around.
    static UY3DMESHSTATE* OfLibraryState(Y3DMESHSTATE* State) { return static_cast<UY3DMESHSTATE*>(State); }

    int32_t StateVersion = CURRENT_STATE_VERSION;
    Y3DSTRING MeshName; // object name of the mesh the state was built for
    int32_t FinishAnimGroup = 0;
    Y3DTARRAY<Y3DIKTARVEX> IkTargetRecords{5};
    int32_t LastAnimSequence = -1; // name index of the sequence last tweened into; -1 none
    double LastUpdateTime = NEVER; // level no-pause time of the last update
    double LastPoseTime = NEVER; // level time of the last posed frame
    uint8_t bLinked = 0;
    uint8_t bHasPose = 0;
    AActor* ActorOwner = nullptr;

private:
    void SerializeVersionBlock(FArchive& Ar);
    void SerializeOwnFields(FArchive& Ar);
};
VO_CLASS_SCHEMA_OF(UY3DMESHSTATE, VO_NO_PROPERTIES)
