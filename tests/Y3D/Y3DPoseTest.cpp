#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Y3DAnimFixture.h"

namespace
{
using namespace Y3DFixture;

bool SameBits(const Y3DTRMATRIX& A, const Y3DTRMATRIX& B)
{
    return std::memcmp(&A, &B, sizeof(A)) == 0;
}

class Y3DPoseTest : public FAnimTest
{
protected:
    Y3DBONENODE& Node(const char* Name) { return *State.RootNode.Find(Name); }
};

TEST_F(Y3DPoseTest, NodeTreeMirrorsTheBones)
{
    EXPECT_EQ(State.RootNode.Bone, &Mesh.RootBone);
    EXPECT_EQ(Node("arml").Parent, &Node("Spine"));
    EXPECT_EQ(Node("ArmR").Bone->Name.Len(), 4);
    EXPECT_EQ(State.RootNode.Find("Tail"), nullptr);
    EXPECT_EQ(Mesh.RootBone.FindBone("ARMR"), &Mesh.RootBone.Children[0].Children[1]);
    EXPECT_EQ(State.GroupStates.Count, 2);
    EXPECT_TRUE(State.GroupStates[1].GroupName == "Arms");
    EXPECT_EQ(State.FxVerts.Count, 3);
}

// Bones no active group lists take the bind pose and count as driven by group 0.
TEST_F(Y3DPoseTest, BonesWithoutAnActiveGroupTakeTheBindPose)
{
    Node("Spine").LocalTransform = Translation(9.0f, 9.0f, 9.0f);
    Play(State, 1, Wave, 0.25f);
    State.PoseSkeleton();
    EXPECT_TRUE(Node("Spine").LocalTransform.IsIdentity());
    EXPECT_EQ(Node("Spine").DrivingGroup, 0);
    EXPECT_EQ(Node("ArmL").DrivingGroup, 1);
    EXPECT_FALSE(Node("ArmL").LocalTransform.IsIdentity());
}

// The highest active group drives; a tween-out group above it lends its tween times.
TEST_F(Y3DPoseTest, GroupChoiceAndTweenOut)
{
    Play(State, 0, Wave, 0.25f);
    Play(State, 1, Wave, 0.75f);
    State.PoseSkeleton();
    EXPECT_EQ(Node("ArmL").DrivingGroup, 1);
    EXPECT_EQ(Node("Spine").DrivingGroup, 0);
    const Y3DVECT3 Before = Node("ArmL").LastPosition;

    State.GroupStates[1].PlayMode = Y3DPLAY_TweenOut;
    State.GroupStates[1].TweenTime = 0.5f;
    State.GroupStates[1].PrevTweenTime = 0.0f;
    State.GroupStates[1].TweenLength = 1.0f;
    State.PoseSkeleton();
    EXPECT_EQ(Node("ArmL").DrivingGroup, 0);
    EXPECT_EQ(Node("ArmL").FadingGroup, 1);
    // Halfway from the last pose to group 0's sample.
    Y3DQUAT Rotation;
    Y3DVECT3 Sample;
    Mesh.RootBone.Children[0].Children[0].Tracks[Wave].Sample(Mesh.AnimInfos[Wave], 0.25f, &Rotation, &Sample);
    EXPECT_NEAR(Node("ArmL").LastPosition.x, 0.5f * (Before.x + Sample.x), 1e-6f);

    // Covered only by the fading group, a bone holds its last transform exactly.
    State.GroupStates[0].AnimName = Y3D_NONACTIVE;
    const Y3DTRMATRIX Held = Node("ArmL").LocalTransform;
    State.PoseSkeleton();
    EXPECT_EQ(Node("ArmL").DrivingGroup, -1);
    EXPECT_TRUE(SameBits(Node("ArmL").LocalTransform, Held));
}

// A zero tween span counts as the whole tween, never as NaN.
TEST_F(Y3DPoseTest, ZeroTweenSpanIsTheWholeTween)
{
    Play(State, 0, Wave, 0.25f, Y3DPLAY_TweenThenLoop);
    State.GroupStates[0].TweenTime = State.GroupStates[0].PrevTweenTime = State.GroupStates[0].TweenLength = 0.5f;
    State.PoseSkeleton();
    Y3DQUAT Rotation;
    Y3DVECT3 Sample;
    Mesh.RootBone.Tracks[Wave].Sample(Mesh.AnimInfos[Wave], 0.25f, &Rotation, &Sample);
    EXPECT_EQ(State.RootNode.LastPosition, Sample);
    EXPECT_FALSE(std::isnan(State.RootNode.LastRotation.w));
}

// An alternative skeleton lacking a bone leaves that bone's subtree as it was; positions
// follow the ratio of the animation scales.
TEST_F(Y3DPoseTest, AlternativeSkeletonLackingABone)
{
    Node("ArmR").LocalTransform = Translation(7.0f, 0.0f, 0.0f);
    Play(State, 1, Wave, 0.25f);
    State.GroupStates[1].AnimSource = 1;
    State.PoseSkeleton();
    EXPECT_EQ(Node("ArmR").LocalTransform.T.x, 7.0f);
    Y3DQUAT Rotation;
    Y3DVECT3 Sample;
    Alt.RootBone.Children[0].Children[0].Tracks[Wave].Sample(Alt.AnimInfos[Wave], 0.25f, &Rotation, &Sample);
    EXPECT_EQ(Node("ArmL").LastPosition, (Y3DVECT3{Sample.x * 0.5f, Sample.y * 0.5f, Sample.z * 0.5f}));

    // A source past the alternative meshes, or one not resolved, drives no bone.
    for (Y3DMESH* Linked : {static_cast<Y3DMESH*>(nullptr)})
    {
        Mesh.AltMeshes[0].MeshData = Linked;
        Node("ArmL").LocalTransform = Translation(3.0f, 0.0f, 0.0f);
        State.PoseSkeleton();
        EXPECT_EQ(Node("ArmL").LocalTransform.T.x, 3.0f);
    }
    State.GroupStates[1].AnimSource = 5;
    State.PoseSkeleton();
    EXPECT_EQ(Node("ArmL").LocalTransform.T.x, 3.0f);
}

// With another number of children, children match by exact name; unmatched ones take the
// bind pose.
TEST_F(Y3DPoseTest, ChildrenMatchByNameWhenCountsDiffer)
{
    Alt.RootBone.Children[0].Children[0].Name = "arml"; // no exact match any more
    Alt.RootBone.Children[0].Children.Add(MakeBone("ArmR", ArmBind(-1.0f), 9, 1.0f, {0, 1}, 0));
    Alt.RootBone.Children[0].Children.Add(MakeBone("Extra", ArmBind(-1.0f), 9, 1.0f, {0, 1}, 0));
    Alt.RootBone.LinkChildren();
    Play(State, 0, Wave, 0.25f);
    State.GroupStates[0].AnimSource = 1;
    Node("ArmL").LocalTransform = Translation(3.0f, 0.0f, 0.0f);
    State.PoseSkeleton();
    EXPECT_TRUE(Node("ArmL").LocalTransform.IsIdentity());
    EXPECT_FALSE(Node("ArmR").LocalTransform.IsIdentity());
}

// A missing track of the group's animation samples as nothing: the identity rotation at the
// origin.
TEST_F(Y3DPoseTest, MissingTrackSamplesAsNothing)
{
    Play(State, 0, Wave, 0.25f);
    State.GroupStates[0].AnimIndex = 9;
    State.PoseSkeleton();
    EXPECT_TRUE(State.RootNode.LocalTransform.IsTranslationOnly());
    EXPECT_EQ(State.RootNode.LocalTransform.T, Y3DVECT3{});
}

TEST_F(Y3DPoseTest, InheritBlendZeroChangesNothing)
{
    Play(State, 0, Wave, 0.25f);
    State.PoseSkeleton();
    const Y3DTRMATRIX Unlimited = Node("ArmL").LocalTransform;
    State.GroupStates[1].InheritNode = &Node("ArmL");
    State.GroupStates[1].InheritNoYaw = 1;
    State.PoseSkeleton();
    EXPECT_TRUE(SameBits(Node("ArmL").LocalTransform, Unlimited));

    // Blend 1 with every axis limited: the bone's model rotation is its bind rotation.
    State.GroupStates[1].InheritBlend = 1.0f;
    State.GroupStates[1].InheritNoPitch = State.GroupStates[1].InheritNoRoll = 1;
    State.PoseSkeleton();
    Y3DTRMATRIX Model, Bind;
    Node("ArmL").GetWorldTransform(&Model, Y3DTRMATRIX());
    Mesh.RootBone.Children[0].Children[0].GetBindTransform(&Bind, Y3DTRMATRIX());
    for (int32_t i = 0; i < 3; i++)
        for (int32_t j = 0; j < 3; j++)
            EXPECT_NEAR(Model.M[i][j], Bind.M[i][j], 1e-5f);
}

// A bind-posed tree with unit weights gives the bind-pose vertices: each bone's positions
// through its bind chain.
TEST_F(Y3DPoseTest, SkinningABindPosedTreeGivesTheBindVertices)
{
    State.PoseSkeleton();
    State.UpdateVertices();
    const Y3DBONE* Bones[] = {&Mesh.RootBone, &Mesh.RootBone.Children[0], &Mesh.RootBone.Children[0].Children[0],
        &Mesh.RootBone.Children[0].Children[1]};
    for (const Y3DBONE* Bone : Bones)
    {
        Y3DTRMATRIX Bind;
        Bone->GetBindTransform(&Bind, Y3DTRMATRIX());
        for (int32_t k = 0; k < 3; k++)
        {
            Y3DVECT3 Expected;
            Y3DTRMATRIX::TransformPoint(&Expected, Bone->VertexPositions[k], Bind);
            const Y3DVECT3& Posed = State.PosedVerts[Bone->VertexIndices[k]];
            EXPECT_NEAR(Posed.x, Expected.x, 1e-6f);
            EXPECT_NEAR(Posed.y, Expected.y, 1e-6f);
            EXPECT_NEAR(Posed.z, Expected.z, 1e-6f);
        }
    }
    EXPECT_EQ(State.FxVerts[1], State.PosedVerts[4]);

    // The buffer and array forms agree with the state's.
    uint8_t Buffer[12 * 32] = {};
    Y3DBOX3 Bounds;
    Mesh.RootBone.SkinIntoBuffer(State.RootNode, 0, 11, Y3DTRMATRIX(), Buffer, 32, Y3DTRMATRIX(), &Bounds);
    Y3DVECT3 Array[6] = {};
    Mesh.RootBone.SkinIntoArray(State.RootNode, 3, 8, Y3DTRMATRIX(), Array, &Bounds);
    for (int32_t v = 0; v < 12; v++)
    {
        Y3DVECT3 Entry;
        std::memcpy(&Entry, Buffer + 32 * v, sizeof(Entry));
        EXPECT_EQ(Entry, State.PosedVerts[v]);
        if (v >= 3 && v <= 8)
        {
            EXPECT_EQ(Array[v - 3], State.PosedVerts[v]);
        }
    }
    Y3DMESHSTATE Fx;
    Fx.SetMesh(&Mesh);
    Mesh.RootBone.SkinFxVerts(Fx.RootNode, Fx, Y3DTRMATRIX());
    EXPECT_EQ(Fx.FxVerts[2], State.PosedVerts[8]);
}

TEST_F(Y3DPoseTest, SavedRotationBlendsAndRotationsRemove)
{
    Play(State, 0, Wave, 0.75f);
    State.PoseSkeleton();
    Y3DBONENODE& Arm = Node("ArmL");
    Arm.SavedTransform = Arm.LocalTransform;
    Arm.LocalTransform = Translation(0.0f, 0.0f, 0.0f);
    Y3DTRMATRIX::RotationX(&Arm.LocalTransform, 0.4f);
    Arm.BlendFromSaved(0.0f);
    for (int32_t i = 0; i < 3; i++)
        EXPECT_NEAR(Arm.LocalTransform.M[i][i], Arm.SavedTransform.M[i][i], 1e-5f);
    EXPECT_EQ(Arm.LocalTransform.T, Arm.SavedTransform.T);

    Arm.RemoveRotation(true, true, true);
    Y3DTRMATRIX Model, Bind;
    Arm.GetWorldTransform(&Model, Y3DTRMATRIX());
    Mesh.RootBone.Children[0].Children[0].GetBindTransform(&Bind, Y3DTRMATRIX());
    for (int32_t i = 0; i < 3; i++)
        for (int32_t j = 0; j < 3; j++)
            EXPECT_NEAR(Model.M[i][j], Bind.M[i][j], 1e-5f);
}

// Turning the bind pose about Z keeps the skinned bind vertices turned with it.
TEST_F(Y3DPoseTest, RotateZTurnsTheBindData)
{
    Y3DBONE& Spine = Mesh.RootBone.Children[0];
    Y3DTRMATRIX Before;
    Spine.Children[0].GetBindTransform(&Before, Y3DTRMATRIX());
    Spine.RotateZ(90.0f);
    Y3DTRMATRIX After;
    Spine.Children[0].GetBindTransform(&After, Y3DTRMATRIX());
    // The child's chain gains R⁻¹ · R: unchanged.
    for (int32_t i = 0; i < 3; i++)
        for (int32_t j = 0; j < 3; j++)
            EXPECT_NEAR(After.M[i][j], Before.M[i][j], 1e-5f);
    EXPECT_NEAR(After.T.x, Before.T.x, 1e-5f);
    EXPECT_NEAR(Spine.VertexPositions[1].x, 0.25f * 4, 1e-5f); // (0.5, 1, -0.1) turned by -90°
}
}

#include <cstdio>
#include <string>

#include "Y3DToolSupport.h"

namespace
{
void WriteTransform(FILE* File, const char* Name, const Y3DTRMATRIX& T)
{
    std::fprintf(File, "W %s", Name);
    for (const auto& Row : T.M)
        std::fprintf(File, " %.9g %.9g %.9g", Row[0], Row[1], Row[2]);
    std::fprintf(File, " %.9g %.9g %.9g\n", T.T.x, T.T.y, T.T.z);
}

void WriteNodes(FILE* File, const Y3DBONENODE& Node)
{
    Y3DTRMATRIX World;
    Node.GetWorldTransform(&World, Y3DTRMATRIX());
    WriteTransform(File, Node.Bone->Name.Text, World);
    for (int32_t i = 0; i < Node.Children.Count; i++)
        WriteNodes(File, Node.Children[i]);
}

// The fixture, saved by the mesh writer, posed for a few group states; numpy recomputes every
// bone's model transform and every skinned vertex from the block alone.
TEST(Y3DPoseOracleTest, PosesAgreeWithNumpy)
{
    Y3DMESH Mesh;
    BuildMesh(Mesh);
    FY3DMemoryArchive Writer;
    Writer << Mesh;
    const std::string BlockPath = TempFile("pose-block.bin"), ResultsPath = TempFile("pose-results.txt");
    WriteFileBytes(BlockPath, Writer.Bytes);

    Y3DMESHSTATE State;
    State.SetMesh(&Mesh);
    FILE* File = std::fopen(ResultsPath.c_str(), "w");
    ASSERT_NE(File, nullptr);
    const float Cases[][2] = {{0.0f, -1.0f}, {0.3f, -1.0f}, {0.75f, -1.0f}, {0.2f, 0.9f}, {1.4f, 0.5f}};
    for (const auto& Times : Cases)
    {
        Play(State, 0, Wave, Times[0]);
        if (Times[1] >= 0.0f)
            Play(State, 1, Wave, Times[1]);
        else
            State.GroupStates[1].AnimName = Y3D_NONACTIVE;
        State.PoseSkeleton();
        State.UpdateVertices();
        std::fprintf(File, "case %.9g %.9g\n", Times[0], Times[1]);
        WriteNodes(File, State.RootNode);
        for (int32_t v = 0; v < State.PosedVerts.Count; v++)
            std::fprintf(File, "V %d %.9g %.9g %.9g\n", v, State.PosedVerts[v].x, State.PosedVerts[v].y,
                State.PosedVerts[v].z);
    }
    std::fclose(File);
    const FToolResult Result = RunPythonTool("y3d_pose_oracle.py", BlockPath + " " + ResultsPath);
    EXPECT_EQ(Result.ExitCode, 0) << Result.Output;
    EXPECT_NE(Result.Output.find("values checked, 0 failed"), std::string::npos) << Result.Output;
    unlink(BlockPath.c_str());
    unlink(ResultsPath.c_str());
}
}
