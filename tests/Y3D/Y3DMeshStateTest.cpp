#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Y3DAnimFixture.h"
#include "Y3DTestArchive.h"

namespace
{
using namespace Y3DFixture;

class Y3DMeshStateTest : public FAnimTest
{
protected:
    void SetUp() override
    {
        FAnimTest::SetUp();
        State.OwnerName = "Owner";
        State.AnimEndCallback = [](Y3DMESHSTATE*, const Y3DSTRING& Owner, const Y3DSTRING& Group) {
            Ended.push_back(std::string(Owner.Text) + "/" + Group.Text);
        };
        Ended.clear();
    }

    Y3DANIMGROUPSTATE& Group(int32_t Index) { return State.GroupStates[Index]; }

    static inline std::vector<std::string> Ended;
};

TEST_F(Y3DMeshStateTest, PlayOnceEndsWithOneCallback)
{
    Mesh.AnimInfos[Wave].Length = 2.0f;
    Play(State, 1, Wave, 1.9f, Y3DPLAY_Once);
    State.TickGroup(1, 0.25f);
    EXPECT_EQ(Group(1).Time, 2.0f);
    EXPECT_EQ(Group(1).PlayMode, Y3DPLAY_Stopped);
    State.TickGroup(1, 0.25f);
    EXPECT_EQ(Ended, (std::vector<std::string>{"Owner/Arms"}));
}

TEST_F(Y3DMeshStateTest, LoopsWrapAndZeroLengthsStayAtZero)
{
    Mesh.AnimInfos[Wave].Length = 2.0f;
    Play(State, 1, Wave, 1.9f, Y3DPLAY_Loop);
    State.TickGroup(1, 0.25f);
    EXPECT_NEAR(Group(1).Time, 0.15f, 1e-6f);
    Mesh.AnimInfos[Wave].Length = 0.0f;
    State.TickGroup(1, 0.25f);
    EXPECT_EQ(Group(1).Time, 0.0f);
    EXPECT_TRUE(Ended.empty());
}

// An animation that does not resolve leaves the group as if stopped: time kept, no callback.
TEST_F(Y3DMeshStateTest, UnresolvedAnimationsDoNotAdvance)
{
    struct FCase
    {
        int32_t AnimIndex, AnimSource;
    };
    for (const FCase& Case : {FCase{-1, 0}, FCase{3, 0}, FCase{0, 2}})
    {
        Play(State, 1, Wave, 0.5f, Y3DPLAY_Once);
        Group(1).AnimIndex = Case.AnimIndex;
        Group(1).AnimSource = Case.AnimSource;
        State.TickGroup(1, 5.0f);
        EXPECT_EQ(Group(1).Time, 0.5f);
        EXPECT_EQ(Group(1).PlayMode, Y3DPLAY_Once);
    }
    EXPECT_TRUE(Ended.empty());
}

TEST_F(Y3DMeshStateTest, TweensAdvanceTheTweenNotTheTime)
{
    Play(State, 1, Wave, 0.3f, Y3DPLAY_TweenThenOnce);
    Group(1).TweenLength = 0.2f;
    State.TickGroup(1, 0.1f);
    EXPECT_FLOAT_EQ(Group(1).TweenTime, 0.1f);
    EXPECT_EQ(Group(1).PrevTweenTime, 0.0f);
    State.TickGroup(1, 0.1f);
    EXPECT_EQ(Group(1).TweenTime, 0.0f);
    EXPECT_EQ(Group(1).PrevTweenTime, 0.0f);
    EXPECT_EQ(Group(1).PlayMode, Y3DPLAY_Once);
    EXPECT_EQ(Group(1).Time, 0.3f);

    Play(State, 1, Wave, 0.3f, Y3DPLAY_TweenOut);
    Group(1).Rate = 3.0f;
    Group(1).TweenLength = 0.1f;
    State.TickGroup(1, 0.1f);
    EXPECT_TRUE(Group(1).AnimName == Y3D_NONACTIVE);
    EXPECT_EQ(Group(1).AnimIndex, -1);
    EXPECT_EQ(Group(1).Rate, 1.0f);
    EXPECT_EQ(Group(1).TweenLength, 1.0f);
}

TEST_F(Y3DMeshStateTest, QueuedSkinAnimationTakesOverAStoppedGroup)
{
    Play(State, 1, Morph, 0.7f, Y3DPLAY_Stopped, Y3DANIM_Skin);
    Group(1).Weight = 0.4f;
    Group(1).QueuedAnimName = "Smile";
    Group(1).QueuedAnimIndex = Smile;
    Group(1).QueuedTime = 0.2f;
    Group(1).QueuedWeight = 0.9f;
    Group(1).QueuedTweenLength = 0.5f;
    State.TickGroup(1, 0.1f);
    EXPECT_TRUE(Group(1).AnimName == "Smile");
    EXPECT_EQ(Group(1).AnimIndex, Smile);
    EXPECT_EQ(Group(1).PrevTime, 0.7f);
    EXPECT_EQ(Group(1).PrevWeight, 0.4f);
    EXPECT_EQ(Group(1).PlayMode, Y3DPLAY_TweenThenHold);
    EXPECT_FLOAT_EQ(Group(1).TweenTime, 0.1f); // taken over, then advanced in the same tick
    EXPECT_EQ(Group(1).QueuedAnimIndex, -1);
    EXPECT_EQ(Group(1).Time, 0.2f);
}

// A vertex animation of the full-body group alone poses no skeleton.
TEST_F(Y3DMeshStateTest, VertexAnimationPosesKeyUnits)
{
    Play(State, 0, Morph, 0.5f, Y3DPLAY_Loop, Y3DANIM_Vertex);
    State.PoseSkeleton();
    EXPECT_EQ(State.SkeletonPosed, 0);
    State.UpdateVertices();
    EXPECT_EQ(State.PosedVerts.Count, VertexCount);
    EXPECT_EQ(State.PosedVerts[3], (Y3DVECT3{8.0f, -3.0f, 5.5f})); // halfway between the keys
    EXPECT_EQ(State.FxVerts[1], (Y3DVECT3{(4 + 5) * 0.125f, -0.5f, 1.875f}));
}

class Y3DSkinTest : public Y3DMeshStateTest
{
protected:
    // The bind pose with the skin animation played in the given groups.
    void PoseWith(float Weight0, float Weight1, int32_t Mode = Y3DPLAY_Stopped, float Time = 1.0f)
    {
        for (int32_t g = 0; g < 2; g++)
        {
            Play(State, g, Smile, Time, Mode, Y3DANIM_Skin);
            Group(g).Weight = g == 0 ? Weight0 : Weight1;
            Group(g).AnimName = Y3D_NONACTIVE; // no bone posing
        }
        State.PoseSkeleton();
        State.UpdateVertices();
    }

    // The key's positions in the fixed attach point's frame (a lift of 1 in z).
    static Y3DVECT3 KeyPosition(int32_t Key, int32_t D)
    {
        const Y3DVECT3 P = D == 0 ? Y3DVECT3{1.0f + Key, 2.0f, 3.0f} : Y3DVECT3{-1.0f, -2.0f - Key, 0.5f};
        return {P.x, P.y, P.z + 1.0f};
    }
};

TEST_F(Y3DSkinTest, WeightsPullTowardTheKeys)
{
    PoseWith(1.0f, 0.0f);
    EXPECT_EQ(State.PosedVerts[1], KeyPosition(1, 0));
    EXPECT_EQ(State.PosedVerts[2], KeyPosition(1, 1));
    EXPECT_NE(State.PosedVerts[0], KeyPosition(1, 0));

    // Two groups at half weight reach the sample together.
    PoseWith(0.5f, 0.5f);
    EXPECT_NEAR(State.PosedVerts[1].x, KeyPosition(1, 0).x, 1e-5f);
    EXPECT_NEAR(State.PosedVerts[2].y, KeyPosition(1, 1).y, 1e-5f);

    PoseWith(1.0f, 0.0f, Y3DPLAY_Stopped, 0.0f); // the neutral pose takes no part
    const Y3DVECT3 Unskinned = State.PosedVerts[1];
    PoseWith(0.0f, 0.0f);
    EXPECT_EQ(State.PosedVerts[1], Unskinned);
}

TEST_F(Y3DSkinTest, NeutralPoseAndCrossfade)
{
    // Stopped at time 0: the neutral pose, left out; playing at time 0: applied.
    PoseWith(1.0f, 0.0f, Y3DPLAY_Stopped, 0.0f);
    const Y3DVECT3 Untouched = State.PosedVerts[1];
    EXPECT_NE(Untouched, KeyPosition(0, 0));
    PoseWith(1.0f, 0.0f, Y3DPLAY_Once, 0.0f);
    EXPECT_EQ(State.PosedVerts[1], KeyPosition(0, 0));

    // Tween-in-then-hold: TweenTime 0 shows only the replaced animation, TweenLength only the
    // new one; a zero TweenLength counts as the end of the crossfade.
    struct FCase
    {
        float TweenTime, TweenLength;
        int32_t ExpectedKey;
    };
    for (const FCase& Case : {FCase{0.0f, 0.5f, 0}, FCase{0.5f, 0.5f, 1}, FCase{0.0f, 0.0f, 1}})
    {
        Play(State, 0, Smile, 1.0f, Y3DPLAY_TweenThenHold, Y3DANIM_Skin);
        Group(0).AnimName = Y3D_NONACTIVE;
        Group(0).PrevTime = 0.0f;
        Group(0).PrevWeight = 1.0f;
        Group(0).TweenTime = Case.TweenTime;
        Group(0).TweenLength = Case.TweenLength;
        Group(1).AnimIndex = -1;
        State.PoseSkeleton();
        State.UpdateVertices();
        EXPECT_EQ(State.PosedVerts[1], KeyPosition(Case.ExpectedKey, 0)) << Case.TweenTime;
    }
}

TEST_F(Y3DSkinTest, BufferFormStopsAtItsVertexLimit)
{
    Play(State, 0, Smile, 1.0f, Y3DPLAY_Once, Y3DANIM_Skin);
    Group(0).AnimName = Y3D_NONACTIVE;
    State.PoseSkeleton();
    std::vector<uint8_t> Buffer(12 * 32, 0);
    State.ApplySkinAnimsToBuffer(Y3DTRMATRIX(), Y3DTRMATRIX(), Buffer.data(), 2, 32);
    Y3DVECT3 First, Second;
    std::memcpy(&First, Buffer.data() + 32, sizeof(First));
    std::memcpy(&Second, Buffer.data() + 64, sizeof(Second));
    EXPECT_EQ(First, KeyPosition(1, 0));
    EXPECT_EQ(Second, Y3DVECT3{});

    // Key units: the same pull, seen in model units.
    State.PosedVerts.Init(1, VertexCount);
    State.ApplySkinAnimsKeyUnits();
    const Y3DVECT3 Expected = KeyPosition(1, 0);
    EXPECT_EQ(State.PosedVerts[1], (Y3DVECT3{Expected.x * 4.0f, Expected.y * 4.0f, Expected.z * 2.0f}));
}

TEST_F(Y3DMeshStateTest, AttachPoints)
{
    State.PoseSkeleton();
    State.UpdateVertices();
    Y3DTRMATRIX Frame;
    Mesh.AttachPoints[0].GetTransform(Mesh, State, &Frame);
    EXPECT_EQ(Frame.T, State.FxVerts[0]);
    EXPECT_EQ(Frame.Flags, Y3DTR_NoScale);

    // Without FX vertices a triangle point has no frame: the identity.
    Mesh.FxVertIndices.Empty();
    Y3DMESHSTATE Bare;
    Bare.SetMesh(&Mesh);
    Mesh.AttachPoints[0].GetTriangleFrame(Mesh, Bare, &Frame);
    EXPECT_TRUE(Frame.IsIdentity());

    // The child's fixed point carried onto the host's.
    Y3DMESHSTATE Child;
    Child.SetMesh(&Alt);
    Alt.AttachPoints.Add(Mesh.AttachPoints[1]);
    Alt.AttachPoints[0].Offset = Translation(0.0f, 2.0f, 0.0f);
    Y3DATTACHSTATE Unlinked, Linked, Missing;
    Linked.ChildState = &Child;
    Linked.ChildAttachPoint = "fixed";
    Linked.HostAttachPoint = "FIXED";
    Missing = Linked;
    Missing.HostAttachPoint = "Nowhere";
    State.AttachStates.Add(Unlinked);
    State.AttachStates.Add(Linked);
    State.AttachStates.Add(Missing);
    State.AttachStates.Add(Linked);
    State.AttachStates[3].ChildToHost = Translation(5.0f, 5.0f, 5.0f);
    State.UpdateAttachments();
    EXPECT_TRUE(State.AttachStates[0].ChildToHost.IsIdentity()); // no child state: passed over
    EXPECT_EQ(State.AttachStates[1].ChildToHost.T, (Y3DVECT3{0.0f, -2.0f, 1.0f}));
    EXPECT_EQ(State.AttachStates[3].ChildToHost.T.x, 5.0f); // after the missing point: kept
}

// Data version 11 keeps each group's animation, time and kind, the IK targets and attach
// states whole, and no owner name.
TEST_F(Y3DMeshStateTest, StreamAtVersion11)
{
    Play(State, 1, Wave, 0.6f, Y3DPLAY_Loop);
    Group(1).Rate = 2.0f;
    State.IKTargets.Add(Y3DIKTARGET());
    State.IKTargets[0].ChainName = "Arm";
    State.IKTargets[0].BlendWeight = 0.25f;
    for (int32_t Version : {11, 12})
    {
        FY3DMemoryArchive Writer;
        Writer.SetY3DVersion(Version);
        Writer << State;
        Y3DMESHSTATE Loaded;
        Loaded.SetMesh(&Mesh);
        FY3DMemoryArchive Reader(Writer.Bytes);
        Reader.SetY3DVersion(Version);
        Reader << Loaded;
        ASSERT_FALSE(Reader.IsError());
        EXPECT_EQ(Reader.Pos, static_cast<int32_t>(Writer.Bytes.size()));
        const Y3DANIMGROUPSTATE& G = Loaded.GroupStates[1];
        EXPECT_TRUE(G.AnimName == "Wave");
        EXPECT_EQ(G.Time, 0.6f);
        EXPECT_EQ(G.AnimType, Y3DANIM_Skeletal);
        EXPECT_EQ(G.PlayMode, Version >= 12 ? Y3DPLAY_Loop : Y3DPLAY_Stopped);
        EXPECT_EQ(G.Rate, Version >= 12 ? 2.0f : 1.0f);
        EXPECT_TRUE(G.GroupName == (Version >= 12 ? "Arms" : ""));
        EXPECT_EQ(G.AnimIndex, -1); // resolved again by name
        EXPECT_TRUE(Loaded.OwnerName == (Version >= 12 ? "Owner" : ""));
        ASSERT_EQ(Loaded.IKTargets.Count, State.IKTargets.Count);
        EXPECT_EQ(Loaded.IKTargets[0].BlendWeight, 0.25f);
    }
}
}

#include <random>

namespace
{
// Damaged saved states load cleanly or fail; whatever loads poses, skins and ticks without a
// read out of bounds (ASan watches), whatever its groups, sources and times say.
TEST_F(Y3DMeshStateTest, DamagedStatesNeverReadOutOfBounds)
{
    Play(State, 0, Wave, 0.4f, Y3DPLAY_TweenThenLoop);
    Play(State, 1, Smile, 0.5f, Y3DPLAY_TweenThenHold, Y3DANIM_Skin);
    Y3DANIMGROUPSTATE Extra = State.GroupStates[1];
    Extra.GroupName = "Extra";
    Extra.AnimName = "Wave";
    Extra.AnimType = Y3DANIM_Skeletal;
    Extra.PlayMode = Y3DPLAY_Once;
    Extra.Time = 0.9f;
    State.GroupStates.Add(Extra); // more groups than the mesh has
    State.AttachStates.Add(Y3DATTACHSTATE());
    FY3DMemoryArchive Writer;
    Writer << State;
    std::mt19937 Random(77);
    for (int32_t Trial = 0; Trial < 400; Trial++)
    {
        FBytes Damaged = Writer.Bytes;
        if (Trial > 0)
            for (int32_t i = 0; i < 1 + Trial % 3; i++)
                Damaged[Random() % Damaged.size()] ^= static_cast<uint8_t>(1 + Random() % 255);
        Y3DMESHSTATE Loaded;
        Loaded.SetMesh(&Mesh);
        Loaded.AnimEndCallback = State.AnimEndCallback;
        FY3DMemoryArchive Reader(Damaged);
        Reader << Loaded;
        if (Reader.IsError())
            continue;
        for (int32_t g = 0; g < Loaded.GroupStates.Count; g++)
        {
            Y3DANIMGROUPSTATE& G = Loaded.GroupStates[g];
            G.AnimIndex = Mesh.FindAnimInfo(G.AnimName); // as the owner resolves names
            Loaded.TickGroup(g, 0.3f);
        }
        Loaded.PoseSkeleton();
        Loaded.UpdateVertices();
        Loaded.UpdateAttachments();
    }
    // The undamaged state's extra group ended under its own name.
    EXPECT_NE(std::find(Ended.begin(), Ended.end(), "Owner/Extra"), Ended.end());
}
}
