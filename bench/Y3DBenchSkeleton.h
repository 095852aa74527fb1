// The skeleton of the skeletal benchmarks: 100 bones in a binary tree, each with a track of 30
// position and 30 rotation keys, and 3000 vertices weighted half on each of two bones.
#pragma once

#include <cmath>

#include "Y3DMesh.h"

namespace Y3DBench
{
inline constexpr int32_t Bones = 100;
inline constexpr int32_t Keys = 30;
inline constexpr int32_t Vertices = 3000;
inline constexpr int32_t Stride = 32;

inline Y3DBONE MakeBone(int32_t Index)
{
    Y3DBONE Bone;
    Bone.Name = Y3DSTRING("Bone%d", Index);
    Bone.GroupIndices.Add(1);
    Y3DTRMATRIX::RotationY(&Bone.BindOffset, 0.01f * Index);
    Bone.BindOffset.SetRow(3, {0.0f, 1.0f, 0.1f * (Index % 3)});
    Bone.Tracks.Init(10, 1);
    for (int32_t k = 0; k < Keys; k++)
    {
        const float Time = k / static_cast<float>(Keys - 1);
        Y3DCOMPQUAT Rotation;
        const float Angle = 0.02f * (k + Index);
        Y3DCOMPQUAT::FromQuat(&Rotation, {std::sin(Angle), 0.0f, 0.0f, std::cos(Angle)});
        Bone.Tracks[0].PosKeys.Add({Time, {0.01f * k, 1.0f, 0.0f}});
        Bone.Tracks[0].RotKeys.Add({Time, Rotation});
    }
    // Every vertex v is weighted half on bone v % 100 and half on bone (v + 1) % 100.
    for (int32_t v = 0; v < Vertices; v++)
        if (v % Bones == Index || (v + 1) % Bones == Index)
        {
            Bone.VertexIndices.Add(v);
            Bone.VertexPositions.Add({0.001f * v, 0.5f, -0.25f});
            Bone.VertexWeights.Add(0.5f);
        }
    return Bone;
}

// A binary tree: bone i's children are 2i + 1 and 2i + 2.
inline Y3DBONE MakeSubtree(int32_t Index)
{
    Y3DBONE Bone = MakeBone(Index);
    for (int32_t Child : {2 * Index + 1, 2 * Index + 2})
        if (Child < Bones)
            Bone.Children.Add(MakeSubtree(Child));
    return Bone;
}

// The mesh: the skeleton, one looping animation "Run" of a second, and a second group.
inline void BuildMesh(Y3DMESH& Mesh)
{
    Mesh.VertexCount = Vertices;
    Mesh.RootBone = MakeSubtree(0);
    Y3DANIMINFO Info;
    Info.Name = "Run";
    Info.Length = 1.0f;
    Info.EndMode = 1;
    Mesh.AnimInfos.Add(Info);
    Mesh.Groups.Add(Y3DANIMGROUP());
}
} // namespace Y3DBench
