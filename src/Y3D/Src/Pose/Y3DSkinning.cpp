// Weighted vertex accumulation over a posed tree, and the bind-pose rotation edit.
//
// Every routine walks the bone tree and the node tree together, forms each bone's model
// transform W = Local · BindOffset · Parent and adds weight · (position · W) to the vertex's
// destination. The range forms visit the run of a bone's ascending vertex list that lies in
// the range.
#include <cstring>

#include "Y3DMeshState.h"

namespace
{
// Adds to what the destination already holds, so callers start from cleared vertices and a vertex
// is complete only after the whole tree is walked. A point at x = 8 with weight 0.25 contributes
// 2.
void AddWeighted(Y3DVECT3& Destination, const Y3DVECT3& Position, float Weight, const Y3DTRMATRIX& Model)
{
    Y3DVECT3 Point;
    Y3DTRMATRIX::TransformPoint(&Point, Position, Model);
    Destination = {Destination.x + Weight * Point.x, Destination.y + Weight * Point.y,
        Destination.z + Weight * Point.z};
}

// Calls Visit(list slot, vertex) for the bone's vertices from First to Last.
template<class TVisit> void ForVerticesInRange(const Y3DBONE& Bone, int32_t First, int32_t Last, TVisit Visit)
{
    // Relies on ascending indices. For vertices 2, 5, 9 and the range 4 to 8, it skips slot 0,
    // visits slot 1 (vertex 5) and stops at 9.
    const int32_t Count = Bone.WeightedVertexCount();
    int32_t k = 0;
    while (k < Count && Bone.VertexIndices[k] < First)
        k++;
    for (; k < Count && Bone.VertexIndices[k] <= Last; k++)
        Visit(k, Bone.VertexIndices[k]);
}

// The model position of a bone, which the bounds of a posed tree follow.
bool MarksBounds(const Y3DBONE& Bone)
{
    // A leaf counts even without vertices, so the tips of the skeleton still widen the box; an
    // inner bone without vertices does not.
    return Bone.WeightedVertexCount() > 0 || Bone.Children.Count == 0;
}

Y3DTRMATRIX ModelOf(const Y3DBONE& Bone, const Y3DBONENODE& Node, const Y3DTRMATRIX& ParentTransform)
{
    return Node.LocalTransform * Bone.BindOffset * ParentTransform;
}

int32_t ChildCount(const Y3DBONE& Bone, const Y3DBONENODE& Node)
{
    // The smaller count keeps the paired walk inside both arrays when the two trees differ.
    return Bone.Children.Count < Node.Children.Count ? Bone.Children.Count : Node.Children.Count;
}
}

void Y3DBONE::SkinIntoState(const Y3DBONENODE& Node, Y3DMESHSTATE& State, int32_t First, int32_t Last,
    const Y3DTRMATRIX& ParentTransform) const
{
    const Y3DTRMATRIX Model = ModelOf(*this, Node, ParentTransform);
    ForVerticesInRange(*this, First, Last, [&](int32_t k, int32_t Vertex) {
        // Vertices past the end of PosedVerts are skipped; the array and buffer forms have no such
        // check, so their callers must provide room up to Last.
        if (Vertex < State.PosedVerts.Count)
            AddWeighted(State.PosedVerts[Vertex], VertexPositions[k], VertexWeights[k], Model);
    });
    for (int32_t i = 0; i < ChildCount(*this, Node); i++)
        Children[i].SkinIntoState(Node.Children[i], State, First, Last, Model);
}

void Y3DBONE::SkinIntoArray(const Y3DBONENODE& Node, int32_t First, int32_t Last, const Y3DTRMATRIX& ParentTransform,
    Y3DVECT3* Array, Y3DBOX3* Bounds) const
{
    const Y3DTRMATRIX Model = ModelOf(*this, Node, ParentTransform);
    if (MarksBounds(*this))
        Bounds->Extend(Model.T);
    ForVerticesInRange(*this, First, Last, [&](int32_t k, int32_t Vertex) {
        // The array starts at vertex First: with First = 100, vertex 103 lands in entry 3.
        AddWeighted(Array[Vertex - First], VertexPositions[k], VertexWeights[k], Model);
    });
    for (int32_t i = 0; i < ChildCount(*this, Node); i++)
        Children[i].SkinIntoArray(Node.Children[i], First, Last, Model, Array, Bounds);
}

void Y3DBONE::SkinIntoBuffer(const Y3DBONENODE& Node, int32_t First, int32_t Last, const Y3DTRMATRIX& ParentTransform,
    uint8_t* Buffer, int32_t Stride, const Y3DTRMATRIX& SecondParent, Y3DBOX3* Bounds) const
{
    const Y3DTRMATRIX Model = ModelOf(*this, Node, ParentTransform);
    // A second chain of model transforms runs down the tree beside the first and feeds only the
    // bounds; the vertices written use Model.
    const Y3DTRMATRIX Second = ModelOf(*this, Node, SecondParent);
    if (MarksBounds(*this))
        Bounds->Extend(Second.T);
    // FX vertices widen the box whether or not they lie between First and Last.
    for (int32_t k = 0; k < FxVertSlots.Count; k++)
    {
        Y3DVECT3 Point;
        Bounds->Extend(*Y3DTRMATRIX::TransformPoint(&Point, VertexPositions[FxVertSlots[k]], Second));
    }
    ForVerticesInRange(*this, First, Last, [&](int32_t k, int32_t Vertex) {
        Y3DVECT3 Entry;
        // Indexed by the vertex itself, not from First as in SkinIntoArray. The 64-bit product
        // matters for big buffers: stride 32 times vertex 100000000 is 3200000000, past the int32
        // range.
        uint8_t* Where = Buffer + static_cast<int64_t>(Stride) * Vertex;
        // Copying out and back needs no alignment of Buffer or Stride, and leaves the rest of each
        // vertex record untouched.
        std::memcpy(&Entry, Where, sizeof(Entry));
        AddWeighted(Entry, VertexPositions[k], VertexWeights[k], Model);
        std::memcpy(Where, &Entry, sizeof(Entry));
    });
    for (int32_t i = 0; i < ChildCount(*this, Node); i++)
        Children[i].SkinIntoBuffer(Node.Children[i], First, Last, Model, Buffer, Stride, Second, Bounds);
}

void Y3DBONE::SkinFxVerts(const Y3DBONENODE& Node, Y3DMESHSTATE& State, const Y3DTRMATRIX& ParentTransform) const
{
    const Y3DTRMATRIX Model = ModelOf(*this, Node, ParentTransform);
    const Y3DTARRAY<int32_t>& FxIndices = State.Mesh->FxVertIndices;
    for (int32_t k = 0; k < WeightedVertexCount(); k++)
        for (int32_t j = 0; j < FxIndices.Count && j < State.FxVerts.Count; j++)
            if (FxIndices[j] == VertexIndices[k])
                AddWeighted(State.FxVerts[j], VertexPositions[k], VertexWeights[k], Model);
    for (int32_t i = 0; i < ChildCount(*this, Node); i++)
        Children[i].SkinFxVerts(Node.Children[i], State, Model);
}

namespace
{
constexpr float RadiansPerDegree = 0.017453292f;

// The key's rotation M turned into R · M · R⁻¹.
void TurnRotationKey(Y3DROTKEY& Key, const Y3DTRMATRIX& Turn, const Y3DTRMATRIX& TurnInverse)
{
    Y3DQUAT Rotation;
    Y3DTRMATRIX Matrix;
    Y3DQUAT::ToMatrix(*Y3DCOMPQUAT::ToQuat(&Rotation, Key.Rotation), &Matrix);
    Y3DVECT3 Position, Scale;
    // Only the rotation of the product is packed back into the key; position and scale are
    // discarded.
    Y3DTRMATRIX::Decompose(Turn * Matrix * TurnInverse, &Position, &Rotation, &Scale);
    Y3DCOMPQUAT::FromQuat(&Key.Rotation, Rotation);
}
}

// Turns the bone's own axes while the skinned result stays the same. Vertices and keys take the
// inverse turn and BindOffset takes the turn in front, so the two cancel in Local · BindOffset.
// Nodes posed earlier still hold transforms from the old keys and need posing again.
void Y3DBONE::RotateZ(float Degrees)
{
    Y3DTRMATRIX Turn, TurnInverse;
    Y3DTRMATRIX::RotationZ(&Turn, Degrees * RadiansPerDegree);
    Y3DTRMATRIX::Inverse(&TurnInverse, Turn);
    for (int32_t i = 0; i < VertexPositions.Count; i++)
        Y3DTRMATRIX::TransformPoint(&VertexPositions[i], VertexPositions[i], TurnInverse);
    for (int32_t t = 0; t < Tracks.Count; t++)
    {
        Y3DBONEANIM& Track = Tracks[t];
        for (int32_t k = 0; k < Track.PosKeys.Count; k++)
            Y3DTRMATRIX::TransformPoint(&Track.PosKeys[k].Position, Track.PosKeys[k].Position, TurnInverse);
        for (int32_t k = 0; k < Track.RotKeys.Count; k++)
            TurnRotationKey(Track.RotKeys[k], Turn, TurnInverse);
    }
    BindOffset = Turn * BindOffset;
    AuxTransform = Turn * AuxTransform;
    // Direct children cancel the turn in their own BindOffset, so their vertices, keys and
    // descendants need no change.
    for (int32_t i = 0; i < Children.Count; i++)
        Children[i].BindOffset = Children[i].BindOffset * TurnInverse;
}
