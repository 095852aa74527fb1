// The skin-animation passes: every active skin animation pulls its vertices toward its keys,
// in the frame of its attach point, on top of what the skeleton or the vertex keys posed.
//
// Groups playing the same animation form one entry, in the order the animations are first
// met; each group adds its weighted pull, so groups add up rather than override each other.
// Entries apply one after the other. The three forms differ only in where the vertices live.
#include <cstring>

#include "Anim/Y3DKeyChoice.h"
#include "Y3DMeshState.h"

namespace
{
// A stopped skin animation at time 0 is its neutral pose and takes no part.
bool PlaysSkin(const Y3DANIMGROUPSTATE& Group)
{
    return Group.AnimIndex != -1 && Group.AnimType == Y3DANIM_Skin
        && (Group.Time != 0.0f || Group.PlayMode != Y3DPLAY_Stopped);
}

// Whether an earlier group already formed the entry of Group's animation.
bool EntrySeen(const Y3DTARRAY<Y3DANIMGROUPSTATE>& Groups, int32_t Group)
{
    for (int32_t i = 0; i < Group; i++)
        if (PlaysSkin(Groups[i]) && Groups[i].AnimIndex == Groups[Group].AnimIndex)
            return true;
    return false;
}

// Position D of the keys at time T, held at both ends, in the attach point's frame.
Y3DVECT3 SampleSkin(const Y3DSKINANIM& Anim, int32_t D, float T, const Y3DTRMATRIX& Frame)
{
    const FY3DKeyChoice Choice = Y3DChooseKeys(Anim.Keys, false, Y3DEND_Hold, T);
    const Y3DVECT3& Prev = Anim.Keys[Choice.Prev].Positions[D];
    Y3DVECT3 Point = Choice.Blend ? Y3DLerp(Prev, Anim.Keys[Choice.Next].Positions[D], Choice.Fraction) : Prev;
    return *Y3DTRMATRIX::TransformPoint(&Point, Point, Frame);
}

// Weight · Sample + (1 - Weight) · X.
Y3DVECT3 Pull(const Y3DVECT3& Sample, const Y3DVECT3& X, float Weight)
{
    return {Weight * Sample.x + (1.0f - Weight) * X.x, Weight * Sample.y + (1.0f - Weight) * X.y,
        Weight * Sample.z + (1.0f - Weight) * X.z};
}

Y3DVECT3 Add(const Y3DVECT3& A, const Y3DVECT3& B)
{
    return {A.x + B.x, A.y + B.y, A.z + B.z};
}

Y3DVECT3 Scaled(const Y3DVECT3& V, float S)
{
    return {V.x * S, V.y * S, V.z * S};
}

// How many subset vertices every key can place: the lists run side by side.
int32_t PlaceableVertices(const Y3DSKINANIM& Anim)
{
    int32_t Count = Anim.Vertices.Count;
    for (int32_t k = 0; k < Anim.Keys.Count; k++)
        if (Anim.Keys[k].Positions.Count < Count)
            Count = Anim.Keys[k].Positions.Count;
    return Count;
}

// Vertices in the state, in model units.
struct FStateVertices
{
    Y3DTARRAY<Y3DVECT3>& Posed;

    bool Has(int32_t V) const { return V >= 0 && V < Posed.Count; }
    Y3DVECT3 Read(int32_t V) const { return Posed[V]; }
    void Write(int32_t V, const Y3DVECT3& Value) { Posed[V] = Value; }
};

// Vertices in the state held in key units, seen in model units.
struct FKeyUnitVertices
{
    Y3DTARRAY<Y3DVECT3>& Posed;
    float KeyScale;

    bool Has(int32_t V) const { return V >= 0 && V < Posed.Count; }
    Y3DVECT3 Read(int32_t V) const
    {
        const Y3DVECT3& P = Posed[V];
        const float StepXY = KeyScale / 8.0f, StepZ = KeyScale / 4.0f;
        return {P.x * StepXY, P.y * StepXY, P.z * StepZ};
    }
    void Write(int32_t V, const Y3DVECT3& Value)
    {
        const float PerStepXY = 8.0f / KeyScale, PerStepZ = 4.0f / KeyScale;
        Posed[V] = {Value.x * PerStepXY, Value.y * PerStepXY, Value.z * PerStepZ};
    }
};

// Vertices of a caller's buffer, below its limit, mapped into mesh space and back.
struct FBufferVertices
{
    uint8_t* Buffer;
    int32_t Limit;
    int32_t Stride;
    const Y3DTRMATRIX& MeshToBuffer;
    const Y3DTRMATRIX& BufferToMesh;

    bool Has(int32_t V) const { return V >= 0 && V < Limit; }
    Y3DVECT3 Read(int32_t V) const
    {
        Y3DVECT3 Entry;
        std::memcpy(&Entry, Buffer + static_cast<int64_t>(Stride) * V, sizeof(Entry));
        return *Y3DTRMATRIX::TransformPoint(&Entry, Entry, BufferToMesh);
    }
    void Write(int32_t V, const Y3DVECT3& Value)
    {
        Y3DVECT3 Entry;
        Y3DTRMATRIX::TransformPoint(&Entry, Value, MeshToBuffer);
        std::memcpy(Buffer + static_cast<int64_t>(Stride) * V, &Entry, sizeof(Entry));
    }
};
}

template<class TVertices> void Y3DMESHSTATE::ApplySkinAnimsTo(TVertices& Vertices)
{
    for (int32_t g = 0; g < GroupStates.Count; g++)
    {
        if (!PlaysSkin(GroupStates[g]) || EntrySeen(GroupStates, g))
            continue;
        const int32_t AnimIndex = GroupStates[g].AnimIndex;
        if (AnimIndex < 0 || AnimIndex >= Mesh->SkinAnims.Count)
            continue; // a missing skin animation plays as one without keys
        const Y3DSKINANIM& Anim = Mesh->SkinAnims[AnimIndex];
        if (Anim.Keys.Count == 0)
            continue;
        const int32_t Count = PlaceableVertices(Anim);
        SkinAccumulator.Count = 0; // the storage stays for the next update
        SkinAccumulator.Reserve(Count);
        for (int32_t d = 0; d < Count; d++)
            SkinAccumulator.Add({});
        Y3DTRMATRIX Frame;
        if (Anim.AttachPoint >= 0 && Anim.AttachPoint < Mesh->AttachPoints.Count)
            Mesh->AttachPoints[Anim.AttachPoint].GetTransform(*Mesh, *this, &Frame);

        int32_t Groups = 0;
        for (int32_t h = g; h < GroupStates.Count; h++)
        {
            const Y3DANIMGROUPSTATE& G = GroupStates[h];
            if (!PlaysSkin(G) || G.AnimIndex != AnimIndex)
                continue;
            Groups++;
            for (int32_t d = 0; d < Count; d++)
            {
                const int32_t V = Anim.Vertices[d];
                if (!Vertices.Has(V))
                    continue;
                const Y3DVECT3 X = Vertices.Read(V);
                Y3DVECT3 Pulled = Pull(SampleSkin(Anim, d, G.Time, Frame), X, G.Weight);
                if (G.PlayMode == Y3DPLAY_TweenThenHold)
                {
                    const float Share = Y3DTweenShare(G.TweenTime, G.TweenLength);
                    Pulled = Add(Scaled(Pulled, Share),
                        Scaled(Pull(SampleSkin(Anim, d, G.PrevTime, Frame), X, G.PrevWeight), 1.0f - Share));
                }
                SkinAccumulator[d] = Add(SkinAccumulator[d], Pulled);
            }
        }
        for (int32_t d = 0; d < Count; d++)
        {
            const int32_t V = Anim.Vertices[d];
            if (Vertices.Has(V))
                Vertices.Write(V, Add(SkinAccumulator[d], Scaled(Vertices.Read(V), -static_cast<float>(Groups - 1))));
        }
    }
}

void Y3DMESHSTATE::ApplySkinAnims()
{
    FStateVertices Vertices{PosedVerts};
    ApplySkinAnimsTo(Vertices);
}

void Y3DMESHSTATE::ApplySkinAnimsToBuffer(const Y3DTRMATRIX& MeshToBuffer, const Y3DTRMATRIX& BufferToMesh,
    uint8_t* Buffer, int32_t VertexLimit, int32_t Stride)
{
    FBufferVertices Vertices{Buffer, VertexLimit, Stride, MeshToBuffer, BufferToMesh};
    ApplySkinAnimsTo(Vertices);
}

void Y3DMESHSTATE::ApplySkinAnimsKeyUnits()
{
    FKeyUnitVertices Vertices{PosedVerts, Mesh->KeyScale};
    ApplySkinAnimsTo(Vertices);
}
