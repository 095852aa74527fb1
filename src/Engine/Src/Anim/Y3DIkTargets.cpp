// The script's IK records become the library's targets in the actor's model space, following
// their target actor where they are relative, and are solved on the posed nodes.
#include "VoActor.h"
#include "Y3DEngineFrames.h"
#include "Y3DEnginePrivate.h"

namespace
{
// The frame of an engine rotation as a transform: its rows are the rotated unit axes.
Y3DTRMATRIX RotationFrame(const FRotator& Rotation)
{
    Y3DTRMATRIX Result;
    return *Y3DMatrixFromCoords(&Result, GMath.UnitCoords / Rotation);
}

Y3DVECT3 ToVect(const FVector& V)
{
    return {V.X, V.Y, V.Z};
}

// The world point the record aims at: its own, or its offset in the followed actor's frame.
FVector PositionGoal(const Y3DIKTARVEX& Record, bool bFollows)
{
    if (!bFollows)
        return Record.TargetOffset;
    const AActor& Followed = *Record.TargetActor;
    const FCoords Axes = GMath.UnitCoords / Followed.Rotation;
    const FVector& Offset = Record.TargetOffset;
    return Followed.Location + Axes.XAxis * Offset.X + Axes.YAxis * Offset.Y + Axes.ZAxis * Offset.Z;
}

// The record's rotation composed after the followed actor's, or its own alone.
Y3DTRMATRIX OrientationGoal(const Y3DIKTARVEX& Record, bool bFollows, const Y3DTRMATRIX& WorldToModel)
{
    const FRotator& Rotation = bFollows ? Record.TargetActor->Rotation : Record.TargetRotation;
    const Y3DTRMATRIX Goal = GY3DLibraryToEngine * RotationFrame(Rotation) * WorldToModel;
    return bFollows ? RotationFrame(Record.TargetRotation) * Goal : Goal;
}

void ApplyRecord(Y3DMESHSTATE& State, const Y3DIKTARVEX& Record, const Y3DTRMATRIX& WorldToModel)
{
    if (Record.TargetIndex < 0 || Record.TargetIndex >= State.IKTargets.Count)
        return;
    // Only 1 follows an actor; any other value is taken as absolute.
    const bool bFollows = Record.Relative == 1;
    if (bFollows && !Record.TargetActor)
        return;
    Y3DIKTARGET& Target = State.IKTargets[Record.TargetIndex];
    if (Target.TargetKind == Y3DIK_Position)
    {
        Y3DTRMATRIX::TransformPoint(&Target.Target.T, ToVect(PositionGoal(Record, bFollows)), WorldToModel);
        Target.Target.Flags &= ~Y3DTR_NoTranslation;
    }
    else if (Target.TargetKind == Y3DIK_Orientation)
    {
        Target.Target = OrientationGoal(Record, bFollows, WorldToModel);
    }
}
} // namespace

void Y3DApplyIkTargets(AActor* Actor)
{
    UY3DMESHSTATE* State = Actor->Y3DOurMeshState;
    if (!State || !State->Mesh)
        return;
    Y3DTRMATRIX WorldToModel;
    Y3DGetActorMatrix(&WorldToModel, Y3DActorPlacement(*Actor));
    for (int32_t i = 0; i < State->IkTargetRecords.Count; i++)
        ApplyRecord(*State, State->IkTargetRecords[i], WorldToModel);
    State->SolveIK();
}
