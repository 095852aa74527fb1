// The animation library's mesh as packages hand it over: the input read as a mesh of the
// newest layout, then again as one of an older layout (picked by the input's size), since each
// version reads its own set of fields. A mesh that reads is then posed as an actor poses it: a
// state built on it, every group playing an animation (skeletal, then by vertex keys), a few
// frames advanced and posed, each with every IK chain solved towards a target.
#include "FuzzSupport.h"

#include "Y3DIK.h"
#include "Y3DMesh.h"
#include "Y3DMeshState.h"
#include "Y3DTestArchive.h"

namespace
{
constexpr int32_t POSED_FRAMES = 3;
constexpr float FRAME_TIME = 0.1f;

// Every group plays animation g (wrapping over the mesh's animations), looped, as Kind.
void PlayEveryGroup(Y3DMESHSTATE& State, const Y3DMESH& Mesh, int32_t Kind)
{
    for (int32_t g = 0; g < State.GroupStates.Count; g++)
    {
        Y3DANIMGROUPSTATE& Group = State.GroupStates[g];
        Group.AnimIndex = Mesh.AnimInfos.Count ? g % Mesh.AnimInfos.Count : -1;
        if (Group.AnimIndex >= 0)
            Group.AnimName = Mesh.AnimInfos[Group.AnimIndex].Name;
        Group.AnimType = Kind;
        Group.PlayMode = Y3DPLAY_Loop;
        Group.Time = 0.0f;
    }
}

// Every chain's target, active, a little away from the model's origin.
void AimEveryChain(Y3DMESHSTATE& State, int32_t Frame)
{
    for (int32_t i = 0; i < State.IKTargets.Count; i++)
    {
        Y3DIKTARGET& Target = State.IKTargets[i];
        Target.Active = 1;
        Target.TargetKind = (i + Frame) % 2 ? Y3DIK_Orientation : Y3DIK_Position;
        Target.Target.SetTranslation({1.0f + Frame, 2.0f, 3.0f - Frame});
    }
}

void Pose(const Y3DMESH& Mesh)
{
    Y3DMESHSTATE State;
    State.SetMesh(&Mesh);
    for (const int32_t Kind : {Y3DANIM_Skeletal, Y3DANIM_Vertex})
    {
        PlayEveryGroup(State, Mesh, Kind);
        for (int32_t Frame = 0; Frame < POSED_FRAMES; Frame++)
        {
            for (int32_t g = 0; g < State.GroupStates.Count; g++)
                State.TickGroup(g, FRAME_TIME);
            State.PoseSkeleton();
            AimEveryChain(State, Frame);
            State.SolveIK();
            State.UpdateVertices();
            State.UpdateAttachments();
        }
    }
}

void ReadMesh(const uint8_t* Data, size_t Size, int32_t Version)
{
    Y3DMESH Mesh;
    FY3DMemoryArchive Reader(FBytes(Data, Data + Size));
    Reader.SetY3DVersion(Version);
    Reader << Mesh;
    if (!Reader.IsError())
        Pose(Mesh);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzCore();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    ReadMesh(Data, Size, Y3D_NEWEST_VERSION);
    ReadMesh(Data, Size, 1 + static_cast<int32_t>(Size % (Y3D_NEWEST_VERSION - 1)));
    return 0;
}
