#include <gtest/gtest.h>

#include "Y3DAnimFixture.h"

namespace
{
// A track of two position keys at times 0 and 1 (or 0.5 and 1.5), sampled at a time.
TEST(Y3DSamplingTest, KeyChoiceByEndMode)
{
    const Y3DVECT3 A = {1.0f, 2.0f, 3.0f}, B = {5.0f, 6.0f, 7.0f};
    const Y3DVECT3 Quarter = {2.0f, 3.0f, 4.0f}; // 0.75·A + 0.25·B
    struct FCase
    {
        int32_t EndMode;
        float FirstTime, T;
        Y3DVECT3 Expected;
    };
    const FCase Cases[] = {
        {1, 0.0f, 0.25f, A}, {1, 0.0f, 1.0f, A}, {1, 0.0f, 3.0f, A},      // loop: key 1 only marks the end
        {2, 0.0f, 0.25f, Quarter}, {2, 0.0f, 5.0f, B},                    // hold the last key
        {0, 0.0f, 5.0f, A}, {0, 0.0f, 0.25f, Quarter},                    // other modes show the first
        {1, 0.5f, 0.1f, A}, {2, 0.5f, 0.1f, A},                           // before the first key
    };
    for (const FCase& Case : Cases)
    {
        Y3DBONEANIM Track;
        Track.PosKeys.Add({Case.FirstTime, A});
        Track.PosKeys.Add({Case.FirstTime + 1.0f, B});
        Y3DANIMINFO Info;
        Info.EndMode = Case.EndMode;
        Y3DVECT3 Position;
        Y3DQUAT Rotation = {0.5f, 0.5f, 0.5f, 0.5f};
        Track.Sample(Info, Case.T, &Rotation, &Position);
        EXPECT_EQ(Position, Case.Expected) << Case.EndMode << " " << Case.T;
        EXPECT_EQ(Rotation.w, 0.5f); // no rotation keys: left as it was
    }

    // Rotation keys alone leave the position; a constant list keeps key 0.
    Y3DBONEANIM Track;
    Track.RotKeys.Add({0.0f, Y3DFixture::Compressed(0, 0, 0, 1)});
    Track.RotKeys.Add({1.0f, Y3DFixture::Compressed(1, 0, 0, 0)});
    Track.RotConstant = true;
    Y3DVECT3 Position = B;
    Y3DQUAT Rotation;
    Track.Sample(Y3DANIMINFO(), 0.9f, &Rotation, &Position);
    EXPECT_EQ(Position, B);
    EXPECT_NEAR(Rotation.w, 1.0f, 1e-4f);
}

TEST(Y3DSamplingTest, PackedPositionsUnpackSigned)
{
    EXPECT_EQ(Y3DUnpackPosition(0x7FF), (Y3DVECT3{-1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(Y3DUnpackPosition(0x3FF), (Y3DVECT3{1023.0f, 0.0f, 0.0f}));
    EXPECT_EQ(Y3DUnpackPosition(static_cast<int32_t>(0x200u << 22)), (Y3DVECT3{0.0f, 0.0f, -512.0f}));
    EXPECT_EQ(Y3DUnpackPosition(Y3DFixture::Pack(-1024, 1023, 511)), (Y3DVECT3{-1024.0f, 1023.0f, 511.0f}));
}

class Y3DVertexSampleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Mesh.VertexCount = 300;
        Mesh.AnimInfos.Add(Y3DANIMINFO());
        Y3DMESHKEY Key;
        Key.Time = 0.0f;
        for (int32_t v = 0; v < 300; v++)
            Key.Packed.Add(Y3DFixture::Pack(v % 1000, 0, 0));
        Anim.Keys.Add(Key);
        State.SetMesh(&Mesh);
        State.PosedVerts.Init(1, 300);
        Group.AnimIndex = 0;
    }

    // Poses up to End and returns the vertices that changed, as first and count.
    std::pair<int32_t, int32_t> PoseUpTo(int32_t End)
    {
        for (int32_t v = 0; v < 300; v++)
            State.PosedVerts[v] = {-5.0f, -5.0f, -5.0f};
        Anim.Sample(Mesh.AnimInfos[0], Group, State, &State.Bounds, &End, false);
        int32_t First = -1, Count = 0;
        for (int32_t v = 0; v < 300; v++)
            if (State.PosedVerts[v].x != -5.0f)
            {
                First = First < 0 ? v : First;
                Count++;
            }
        return {First, Count};
    }

    Y3DMESH Mesh;
    Y3DMESHANIM Anim;
    Y3DMESHSTATE State;
    Y3DANIMGROUPSTATE Group;
};

TEST_F(Y3DVertexSampleTest, EachUpdatePosesTheRangeNotYetPosed)
{
    EXPECT_EQ(PoseUpTo(100), std::make_pair(0, 100));
    EXPECT_EQ(PoseUpTo(300), std::make_pair(100, 200));
    EXPECT_EQ(State.PosedCount, 300);

    State.PosedCount = 0;
    EXPECT_EQ(PoseUpTo(300), std::make_pair(0, 300));
    EXPECT_EQ(PoseUpTo(100), std::make_pair(99, 1));
    EXPECT_EQ(State.PosedCount, 100);
}

// A tween poses no more than the previous update did; a zero tween span is the whole tween.
TEST_F(Y3DVertexSampleTest, TweenPosesOnlyWhatThePreviousUpdatePosed)
{
    State.PosedCount = 0;
    State.PrevPosedCount = 100;
    Group.PlayMode = Y3DPLAY_TweenThenOnce;
    Group.TweenTime = Group.PrevTweenTime = Group.TweenLength = 0.25f;
    int32_t End = 300;
    for (int32_t v = 0; v < 300; v++)
        State.PosedVerts[v] = {-5.0f, -5.0f, -5.0f};
    Anim.Sample(Mesh.AnimInfos[0], Group, State, &State.Bounds, &End, false);
    EXPECT_EQ(End, 100);
    EXPECT_EQ(State.PosedVerts[99].x, 99.0f); // share 1: all the way to the sample
    EXPECT_EQ(State.PosedVerts[100].x, -5.0f);
}

TEST(Y3DSamplingTest, LookupsByNameAndIndex)
{
    Y3DMESH Mesh;
    Y3DFixture::BuildMesh(Mesh);
    EXPECT_EQ(Mesh.FindAnimInfo("sMILE"), Y3DFixture::Smile);
    EXPECT_EQ(Mesh.FindAnimInfo("Frown"), -1);
    int32_t VertexKeys, BoneKeys, SkinKeys;
    Mesh.GetAnimKeyCounts(Y3DFixture::Wave, &VertexKeys, &BoneKeys, &SkinKeys);
    EXPECT_EQ(VertexKeys, 0);
    EXPECT_EQ(BoneKeys, 4 * 6);
    EXPECT_EQ(SkinKeys, 0);
    Mesh.GetAnimKeyCounts(Y3DFixture::Morph, &VertexKeys, &BoneKeys, &SkinKeys);
    EXPECT_EQ(VertexKeys, 2);
    Mesh.GetAnimKeyCounts(Y3DFixture::Smile, &VertexKeys, &BoneKeys, &SkinKeys);
    EXPECT_EQ(SkinKeys, 2);
    Mesh.GetAnimKeyCounts(7, &VertexKeys, &BoneKeys, &SkinKeys);
    EXPECT_EQ(VertexKeys + BoneKeys + SkinKeys, 0);
    // A bone without the track ends the count of its subtree at 0.
    Mesh.RootBone.Children[0].Children[1].Tracks.Empty();
    Mesh.GetAnimKeyCounts(Y3DFixture::Wave, &VertexKeys, &BoneKeys, &SkinKeys);
    EXPECT_EQ(BoneKeys, 0);
}
}
