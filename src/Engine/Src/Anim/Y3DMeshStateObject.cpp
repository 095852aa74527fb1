// The mesh state object's stream: a tagged version block in front of the engine's own fields,
// then the library state at the data version the block names. Saved states are outside input:
// the IK record count is checked against the bytes left, and a group index the state does not
// hold is dropped.
#include "Y3DMeshStateObject.h"

FArchive& operator<<(FArchive& Ar, Y3DIKTARVEX& Record)
{
    FY3DSection Section(Ar, Y3DSectionNameOf<Y3DIKTARVEX>());
    if (Ar.IsSaving())
        Record.RecordKind = Y3DIKTARVEX::Kind;
    Ar << Record.RecordKind << Record.ChainName << Record.Relative << Record.TargetActorName;
    return Ar << Record.TargetOffset << Record.TargetRotation;
}

void UY3DMESHSTATE::Serialize(FArchive& Ar)
{
    Super::Serialize(Ar);
    const int32_t Start = Ar.Tell();
    if (Ar.IsLoading() || Ar.IsSaving())
        SerializeVersionBlock(Ar);
    if (StateVersion >= CURRENT_STATE_VERSION)
    {
        SerializeOwnFields(Ar);
    }
    else if (Ar.IsLoading())
    {
        Ar.Seek(Start);
        FName Dropped;
        Ar << Dropped;
        MeshName = "";
    }
    Ar << static_cast<Y3DMESHSTATE&>(*this);
    if (Ar.IsLoading() && (FinishAnimGroup < 0 || FinishAnimGroup >= GroupStates.Count))
        FinishAnimGroup = 0;
}

void UY3DMESHSTATE::SerializeVersionBlock(FArchive& Ar)
{
    if (Ar.IsSaving())
    {
        StateVersion = CURRENT_STATE_VERSION;
        int32_t Tag = STREAM_TAG;
        int32_t DataVersion = Y3D_NEWEST_VERSION;
        Ar << Tag << StateVersion << DataVersion;
        return;
    }
    int32_t Tag = 0;
    Ar << Tag;
    if (Tag != STREAM_TAG)
    {
        StateVersion = 1;
        Ar.SetY3DVersion(UNTAGGED_Y3D_VERSION);
        return;
    }
    int32_t DataVersion = 0;
    Ar << StateVersion << DataVersion;
    Ar.SetY3DVersion(DataVersion);
}

void UY3DMESHSTATE::SerializeOwnFields(FArchive& Ar)
{
    Ar << MeshName << FinishAnimGroup << IkTargetRecords << LastAnimSequence;
}
