// Sampling of bone tracks and vertex keys, and the lookups of animations by name and index.
#include "Anim/Y3DKeyChoice.h"
#include "Y3DMeshState.h"

void Y3DBONEANIM::Sample(const Y3DANIMINFO& Info, float Time, Y3DQUAT* Rotation, Y3DVECT3* Position) const
{
    if (RotKeys.Count > 0)
    {
        const FY3DKeyChoice Choice = Y3DChooseKeys(RotKeys, RotConstant, Info.EndMode, Time);
        Y3DCOMPQUAT::ToQuat(Rotation, RotKeys[Choice.Prev].Rotation);
        if (Choice.Blend)
        {
            const Y3DQUAT From = *Rotation;
            Y3DQUAT To;
            Y3DCOMPQUAT::ToQuat(&To, RotKeys[Choice.Next].Rotation);
            Y3DQUAT::AlignTo(&To, From);
            Y3DQUAT::Slerp(Rotation, From, To, Choice.Fraction);
        }
    }
    if (PosKeys.Count > 0)
    {
        const FY3DKeyChoice Choice = Y3DChooseKeys(PosKeys, PosConstant, Info.EndMode, Time);
        *Position = Choice.Blend
            ? Y3DLerp(PosKeys[Choice.Prev].Position, PosKeys[Choice.Next].Position, Choice.Fraction)
            : PosKeys[Choice.Prev].Position;
    }
}

namespace
{
// Blends Value toward Sample by Share (the vertex tween), or takes Sample.
Y3DVECT3 TweenToward(const Y3DVECT3& Value, const Y3DVECT3& Sample, bool Tween, float Share)
{
    return Tween ? Y3DLerp(Value, Sample, Share) : Sample;
}

// Both keys' value of a list that runs beside the chosen keys.
template<class TValue> TValue ChosenValue(const FY3DKeyChoice& Choice, const TValue& Prev, const TValue& Next)
{
    return Choice.Blend ? Y3DLerp(Prev, Next, Choice.Fraction) : Prev;
}

int32_t Smaller(int32_t A, int32_t B)
{
    return A < B ? A : B;
}
}

// The posed range of this update grows from what earlier calls posed; a tween poses only what
// the previous update posed, since other vertices have nothing to tween from.
void Y3DMESHANIM::Sample(const Y3DANIMINFO& Info, const Y3DANIMGROUPSTATE& Group, Y3DMESHSTATE& State,
    Y3DBOX3* Bounds, int32_t* VertexEnd, bool Update) const
{
    const bool Tween = Group.IsTweening();
    float Share = 0.0f;
    if (Tween)
    {
        Share = Y3DTweenShare(Group.TweenTime - Group.PrevTweenTime, Group.TweenLength - Group.PrevTweenTime);
        Share = Share > 0.0f ? Share : 0.0f;
    }
    int32_t End = Smaller(*VertexEnd, State.PosedVerts.Count);
    if (Tween)
        End = Smaller(End, State.PrevPosedCount);
    *VertexEnd = End;
    const int32_t First = Smaller(End - 1, State.PosedCount);
    State.PosedCount = End;
    if (Keys.Count == 0)
        return;

    const FY3DKeyChoice Choice = Y3DChooseKeys(Keys, false, Info.EndMode, Group.Time);
    const Y3DMESHKEY& Prev = Keys[Choice.Prev];
    const Y3DMESHKEY& Next = Keys[Choice.Next];
    // The packed lists run beside the vertices: the shorter count holds.
    const int32_t Last = Smaller(End, Smaller(Prev.Packed.Count, Next.Packed.Count));
    for (int32_t v = First < 0 ? 0 : First; v < Last; v++)
    {
        const Y3DVECT3 Value =
            ChosenValue(Choice, Y3DUnpackPosition(Prev.Packed[v]), Y3DUnpackPosition(Next.Packed[v]));
        State.PosedVerts[v] = TweenToward(State.PosedVerts[v], Value, Tween, Share);
    }
    if (!Update)
        return;

    const int32_t FxCount = Smaller(Keys[0].FxPositions.Count,
        Smaller(State.FxVerts.Count, Smaller(Prev.FxPositions.Count, Next.FxPositions.Count)));
    for (int32_t k = 0; k < FxCount; k++)
        State.FxVerts[k] = TweenToward(State.FxVerts[k],
            ChosenValue(Choice, Prev.FxPositions[k], Next.FxPositions[k]), Tween, Share);

    Y3DBOX3 KeyBounds = Prev.Bounds;
    if (Choice.Blend)
        Y3DBOX3::Lerp(&KeyBounds, Prev.Bounds, Next.Bounds, Choice.Fraction);
    if (!Tween)
    {
        *Bounds = KeyBounds;
        return;
    }
    // The incoming bounds are in model units.
    const float KeyScale = State.Mesh->KeyScale;
    Bounds->Scale(8.0f / KeyScale, 8.0f / KeyScale, 4.0f / KeyScale);
    Y3DBOX3::Lerp(Bounds, *Bounds, KeyBounds, Share);
}

int32_t Y3DMESH::FindAnimInfo(Y3DSTRING Name) const
{
    for (int32_t i = 0; i < AnimInfos.Count; i++)
        if (AnimInfos[i].Name.EqualsNoCase(Name))
            return i;
    return -1;
}

void Y3DMESH::GetAnimKeyCounts(int32_t Anim, int32_t* VertexKeys, int32_t* BoneKeys, int32_t* SkinKeys) const
{
    *VertexKeys = *BoneKeys = *SkinKeys = 0;
    if (Anim < 0 || Anim >= AnimInfos.Count)
        return;
    if (Anim < MeshAnims.Count)
        *VertexKeys = MeshAnims[Anim].Keys.Count;
    if (Anim < SkinAnims.Count)
        *SkinKeys = SkinAnims[Anim].Keys.Count;
    RootBone.CountAnimKeys(Anim, BoneKeys);
}

void Y3DBONE::CountAnimKeys(int32_t Anim, int32_t* Total) const
{
    if (Anim < 0 || Tracks.Count < Anim + 1)
    {
        *Total = 0;
        return;
    }
    *Total += Tracks[Anim].PosKeys.Count + Tracks[Anim].RotKeys.Count;
    for (int32_t i = 0; i < Children.Count; i++)
        Children[i].CountAnimKeys(Anim, Total);
}
