// The checks a loaded model passes before any query walks it: every index in range, every
// hull list terminated in time, and a tree in which each node has at most one parent, so
// that no walk from the root meets a node twice.
#include "VoModel.h"

#include "VoOutputDevice.h"

namespace
{
bool InRange(int32_t Index, int32_t Count)
{
    return Index >= 0 && Index < Count;
}

bool NoneOrInRange(int32_t Index, int32_t Count)
{
    return Index == -1 || InRange(Index, Count);
}

[[noreturn]] void Refuse(const UModel* Model, const char* What, int32_t Item, int32_t Index)
{
    appThrowf("Model %s: %s %i names %i, outside its array", Model->GetPathText(), What, Item, Index);
}

// A hull list: node references (the flip bit removed) up to a -1 within MAX_HULL_PLANES
// entries, then the six floats of its box.
bool IsHullSound(const TArray<int32_t>& Hulls, int32_t Start, int32_t NodeCount)
{
    if (!InRange(Start, Hulls.Num()))
        return false;
    for (int32_t i = Start; i < Hulls.Num() && i - Start <= MAX_HULL_PLANES; i++)
    {
        if (Hulls(i) == -1)
            return i + 6 < Hulls.Num();
        if (!InRange(Hulls(i) & ~HULL_FLIP, NodeCount))
            return false;
    }
    return false;
}

// A run of the model's lights: -1 for none, or a start inside Lights from which a null entry
// comes before the array ends (the renderer walks a run up to its null).
bool IsLightRunSound(const TArray<AActor*>& Lights, int32_t Start)
{
    if (Start == -1)
        return true;
    if (!InRange(Start, Lights.Num()))
        return false;
    for (int32_t i = Start; i < Lights.Num(); i++)
    {
        if (!Lights(i))
            return true;
    }
    return false;
}
}

void UModel::ValidateLoaded() const
{
    const int32_t NodeCount = Nodes.Num();
    TArray<uint8_t> Parents;
    Parents.AddZeroed(NodeCount);
    for (int32_t i = 0; i < NodeCount; i++)
    {
        const FBspNode& Node = Nodes(i);
        if (!InRange(Node.Surf, Surfs.Num()))
            Refuse(this, "node", i, Node.Surf);
        if (Node.NumVertices > 0 && (Node.VertPool < 0 || Node.VertPool > Verts.Num() - Node.NumVertices))
            Refuse(this, "node", i, Node.VertPool);
        if (!NoneOrInRange(Node.RenderBound, Bounds.Num()))
            Refuse(this, "node", i, Node.RenderBound);
        if (Node.CollisionBound != -1 && !IsHullSound(LeafHulls, Node.CollisionBound, NodeCount))
            Refuse(this, "node", i, Node.CollisionBound);
        if (!NoneOrInRange(Node.BackLeaf, Leaves.Num()) || !NoneOrInRange(Node.FrontLeaf, Leaves.Num()))
            Refuse(this, "node", i, NoneOrInRange(Node.BackLeaf, Leaves.Num()) ? Node.FrontLeaf : Node.BackLeaf);
        if (Node.BackZone >= MAX_ZONES || Node.FrontZone >= MAX_ZONES)
            Refuse(this, "node", i, Node.BackZone >= MAX_ZONES ? Node.BackZone : Node.FrontZone);
        for (const int32_t Link : {Node.Back, Node.Front, Node.Coplanar})
        {
            // The root has no parent, any other node one at most.
            if (Link == -1)
                continue;
            if (!InRange(Link, NodeCount) || Link == 0 || Parents(Link)++)
                Refuse(this, "node", i, Link);
        }
    }
    for (int32_t i = 0; i < Surfs.Num(); i++)
    {
        const FBspSurf& Surf = Surfs(i);
        if (!InRange(Surf.BasePoint, Points.Num()))
            Refuse(this, "surface", i, Surf.BasePoint);
        for (const int32_t Vector : {Surf.Normal, Surf.TextureU, Surf.TextureV})
        {
            if (!InRange(Vector, Vectors.Num()))
                Refuse(this, "surface", i, Vector);
        }
        if (!NoneOrInRange(Surf.LightMap, LightMaps.Num()))
            Refuse(this, "surface", i, Surf.LightMap);
    }
    for (int32_t i = 0; i < Leaves.Num(); i++)
    {
        for (const int32_t Run : {Leaves(i).ActorLights, Leaves(i).ViewLights})
        {
            if (!IsLightRunSound(Lights, Run))
                Refuse(this, "leaf", i, Run);
        }
    }
    for (int32_t i = 0; i < LightMaps.Num(); i++)
    {
        if (!IsLightRunSound(Lights, LightMaps(i).FirstLight))
            Refuse(this, "light map", i, LightMaps(i).FirstLight);
    }
    for (int32_t i = 0; i < Verts.Num(); i++)
    {
        if (!InRange(Verts(i).PointIndex, Points.Num()))
            Refuse(this, "vertex", i, Verts(i).PointIndex);
    }
}
