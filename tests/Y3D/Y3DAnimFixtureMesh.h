// The code-built skeletal fixture of the animation tests, without the test framework (the
// fuzz targets build it too).
//
// Twelve vertices on four bones with a branch (Root, Spine, then ArmL and ArmR), one skeletal
// animation "Wave" (looping, three keys a bone), one vertex animation "Morph" and one skin
// animation "Smile" on the fixed attach point; groups "FullBody" and "Arms" (the arms only);
// a triangle attach point on the FX vertices 0, 4, 8 and a fixed one; and one alternative mesh
// whose skeleton lacks "ArmR" and whose animation scale is 2.
#pragma once

#include <cmath>
#include <initializer_list>

#include "Y3DMeshState.h"

namespace Y3DFixture
{
inline constexpr int32_t Wave = 0, Morph = 1, Smile = 2;
inline constexpr int32_t VertexCount = 12;

inline Y3DTRMATRIX Translation(float X, float Y, float Z)
{
    Y3DTRMATRIX Result;
    return *Result.SetTranslation({X, Y, Z});
}

inline Y3DCOMPQUAT Compressed(float X, float Y, float Z, float W)
{
    const float Length = std::sqrt(X * X + Y * Y + Z * Z + W * W);
    Y3DCOMPQUAT Result;
    Y3DCOMPQUAT::FromQuat(&Result, {X / Length, Y / Length, Z / Length, W / Length});
    return Result;
}

// A bone with its vertices (one weight each), groups and a "Wave" track turning about Axis.
inline Y3DBONE MakeBone(const char* Name, const Y3DTRMATRIX& Bind, int32_t FirstVertex, float Weight,
    std::initializer_list<int32_t> Groups, int32_t Axis)
{
    Y3DBONE Bone;
    Bone.Name = Name;
    Bone.BindOffset = Bind;
    Bone.GroupIndices.Init(8, 0);
    for (int32_t Group : Groups)
        Bone.GroupIndices.Add(Group);
    for (int32_t i = 0; i < 3; i++)
    {
        Bone.VertexIndices.Add(FirstVertex + i);
        Bone.VertexPositions.Add({0.5f * i, 0.25f * (FirstVertex + 1), -0.1f * i});
        Bone.VertexWeights.Add(Weight);
    }
    Bone.Tracks.Init(10, 3);
    Y3DBONEANIM& Track = Bone.Tracks[Wave];
    for (int32_t k = 0; k < 3; k++)
    {
        const float S = 0.3f * k * (Axis + 1);
        Track.PosKeys.Add({0.5f * k, {0.1f * k, 0.05f * Axis, -0.2f * k}});
        Track.RotKeys.Add({0.5f * k, Compressed(Axis == 0 ? S : 0.1f, Axis == 1 ? S : 0.0f, Axis == 2 ? S : 0.0f, 1.0f)});
    }
    return Bone;
}

inline Y3DTRMATRIX ArmBind(float X)
{
    Y3DTRMATRIX Turn;
    Y3DTRMATRIX::RotationZ(&Turn, 0.3f * X);
    Turn.SetRow(3, {X, 0.0f, 0.0f});
    return Turn;
}

// The skeleton: Root → Spine → (ArmL, ArmR); FX vertices 0, 4 and 8 on Root, Spine and ArmL.
inline Y3DBONE MakeSkeleton(bool WithRightArm)
{
    Y3DBONE Root = MakeBone("Root", Y3DTRMATRIX(), 0, 1.0f, {0}, 0);
    Y3DBONE Spine = MakeBone("Spine", Translation(0.0f, 1.0f, 0.0f), 3, 1.0f, {0}, 1);
    Spine.Children.Add(MakeBone("ArmL", ArmBind(1.0f), 6, 1.0f, {0, 1}, 2));
    if (WithRightArm)
        Spine.Children.Add(MakeBone("ArmR", ArmBind(-1.0f), 9, 1.0f, {0, 1}, 0));
    Root.Children.Add(Spine);
    // FX vertex slot 0 of Root (vertex 0), 1 of Spine (vertex 4), 2 of ArmL (vertex 8).
    Root.FxVertSlots.Add(0), Root.FxVertTargets.Add(0);
    Root.Children[0].FxVertSlots.Add(1), Root.Children[0].FxVertTargets.Add(1);
    Root.Children[0].Children[0].FxVertSlots.Add(2), Root.Children[0].Children[0].FxVertTargets.Add(2);
    return Root;
}

inline void AddAnimInfos(Y3DMESH& Mesh)
{
    const char* Names[] = {"Wave", "Morph", "Smile"};
    for (int32_t i = 0; i < 3; i++)
    {
        Y3DANIMINFO Info;
        Info.Name = Names[i];
        Info.Length = 1.0f;
        Info.EndMode = i == Wave ? 1 : 2;
        Mesh.AnimInfos.Add(Info);
    }
}

inline int32_t Pack(int32_t X, int32_t Y, int32_t Z)
{
    return static_cast<int32_t>((X & 0x7FF) | ((Y & 0x7FF) << 11) | (static_cast<uint32_t>(Z & 0x3FF) << 22));
}

inline void AddVertexAndSkinAnims(Y3DMESH& Mesh)
{
    Mesh.MeshAnims.Init(4, 3);
    for (int32_t k = 0; k < 2; k++)
    {
        Y3DMESHKEY Key;
        Key.Time = static_cast<float>(k);
        for (int32_t v = 0; v < VertexCount; v++)
            Key.Packed.Add(Pack(v + 10 * k, -v, 2 * v - k));
        for (int32_t Fx : {0, 4, 8})
            Key.FxPositions.Add({(Fx + 10 * k) * 0.125f, -Fx * 0.125f, (2 * Fx - k) * 0.25f});
        Key.Bounds.Init();
        for (int32_t v = 0; v < VertexCount; v++)
            Key.Bounds.Extend(Y3DUnpackPosition(Key.Packed[v]));
        Mesh.MeshAnims[Morph].Keys.Add(Key);
    }
    Mesh.SkinAnims.Init(4, 3);
    Y3DSKINANIM& Skin = Mesh.SkinAnims[Smile];
    Skin.AttachPoint = 1;
    Skin.Vertices.Add(1);
    Skin.Vertices.Add(2);
    for (int32_t k = 0; k < 2; k++)
    {
        Y3DUNCOMPMESHKEY Key;
        Key.Time = static_cast<float>(k);
        Key.Positions.Add({1.0f + k, 2.0f, 3.0f});
        Key.Positions.Add({-1.0f, -2.0f - k, 0.5f});
        Skin.Keys.Add(Key);
    }
}

inline void AddTrianglesAndAttachPoints(Y3DMESH& Mesh)
{
    for (int32_t Vertex : {0, 4, 8})
        Mesh.TriVertices.Add({Vertex, 0});
    Mesh.Triangles.Add({{0, 1, 2}, 0});
    Mesh.FxVertIndices.Add(0);
    Mesh.FxVertIndices.Add(4);
    Mesh.FxVertIndices.Add(8);
    Y3DATTACHPT Tri;
    Tri.Name = "Tri";
    Y3DATTACHPT Fixed;
    Fixed.Name = "Fixed";
    Fixed.Kind = Y3DATTACH_Fixed;
    Fixed.Offset = Translation(0.0f, 0.0f, 1.0f);
    Mesh.AttachPoints.Add(Tri);
    Mesh.AttachPoints.Add(Fixed);
}

// The alternative mesh: the same skeleton without ArmR, twice the animation scale.
inline void BuildAltMesh(Y3DMESH& Alt)
{
    Alt.Name = "AltMesh";
    Alt.VertexCount = VertexCount;
    Alt.AnimScale = 2.0f;
    Alt.RootBone = MakeSkeleton(false);
    AddAnimInfos(Alt);
}

// The fixture mesh; its alternative mesh is linked when Alt is given (as the engine does after
// loading).
inline void BuildMesh(Y3DMESH& Mesh, Y3DMESH* Alt = nullptr)
{
    Mesh.Name = "AnimFixture";
    Mesh.VertexCount = VertexCount;
    Mesh.KeyScale = 2.0f;
    Mesh.RootBone = MakeSkeleton(true);
    AddAnimInfos(Mesh);
    AddVertexAndSkinAnims(Mesh);
    AddTrianglesAndAttachPoints(Mesh);
    Y3DANIMGROUP Arms;
    Arms.Name = "Arms";
    Mesh.Groups.Add(Arms);
    Y3DALTMESH AltMesh;
    AltMesh.Name = "AltMesh";
    AltMesh.MeshData = Alt;
    Mesh.AltMeshes.Add(AltMesh);
}

// Sets a group to play an animation.
inline void Play(Y3DMESHSTATE& State, int32_t Group, int32_t Anim, float Time, int32_t Mode = Y3DPLAY_Loop,
    int32_t Type = Y3DANIM_Skeletal)
{
    Y3DANIMGROUPSTATE& G = State.GroupStates[Group];
    G.AnimName = State.Mesh->AnimInfos[Anim].Name;
    G.AnimIndex = Anim;
    G.Time = Time;
    G.PlayMode = Mode;
    G.AnimType = Type;
}
} // namespace Y3DFixture
