#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "Y3DIKFixture.h"
#include "Y3DToolSupport.h"

namespace
{
using namespace Y3DIKFixture;

// The model point that Joint4 (at (0, 1, 6)) turns its child Tip to by the given Euler angles.
Y3DVECT3 TipTurnedBy(float Yaw, float Pitch)
{
    Y3DTRMATRIX Turn;
    Y3DTRMATRIX::FromEuler(&Turn, Yaw, Pitch, 0.0f);
    Y3DVECT3 Tip;
    Y3DTRMATRIX::TransformPoint(&Tip, {0.0f, 0.0f, LinkLength}, Turn);
    return {Tip.x, Tip.y + 1.0f, Tip.z + 6.0f};
}

float Distance(const Y3DVECT3& A, const Y3DVECT3& B)
{
    return Y3DLength({A.x - B.x, A.y - B.y, A.z - B.z});
}

void ExpectRotationNear(const Y3DTRMATRIX& Actual, const Y3DTRMATRIX& Expected, float Tolerance)
{
    for (int32_t r = 0; r < 3; r++)
        for (int32_t c = 0; c < 3; c++)
            EXPECT_NEAR(Actual.M[r][c], Expected.M[r][c], Tolerance) << "row " << r << " column " << c;
}

class Y3DIKTest : public FIKTest
{
protected:
    // Gives every node an animated pose, so that a change by the solver shows.
    void Animate()
    {
        const char* Names[] = {"Root", "Joint1", "Joint2", "Joint3", "Joint4", "Tip", "Side"};
        for (int32_t i = 0; i < 7; i++)
        {
            Y3DTRMATRIX& Local = Node(Names[i]).LocalTransform;
            Y3DTRMATRIX::FromEuler(&Local, 0.05f * i, -0.03f * i, 0.02f * i);
            Local.SetRow(3, {0.01f * i, 0.0f, -0.02f * i});
        }
    }

    // Every node's local transform, in tree order.
    std::vector<Y3DTRMATRIX> Locals()
    {
        std::vector<Y3DTRMATRIX> Result;
        for (const char* Name : {"Root", "Joint1", "Joint2", "Joint3", "Joint4", "Tip", "Side"})
            Result.push_back(Node(Name).LocalTransform);
        return Result;
    }

    void ExpectUnchanged(const std::vector<Y3DTRMATRIX>& Before)
    {
        const std::vector<Y3DTRMATRIX> After = Locals();
        for (size_t i = 0; i < Before.size(); i++)
            EXPECT_TRUE(SameBits(After[i], Before[i])) << "node " << i;
    }

    void Solve(const Y3DIKCHAIN& Chain, Y3DIKTARGET& Target) { Y3DSolveIKChain(State, Mesh, Chain, Target); }
};

// The pass solves only active targets, and a chain without joints changes nothing.
TEST_F(Y3DIKTest, EmptyStepsOrInactiveTargetChangeNothing)
{
    struct FCase
    {
        bool WithSteps;
        int32_t Active;
        int32_t Repose;
    };
    for (const FCase& Case : {FCase{false, 1, 1}, FCase{true, 0, 0}})
    {
        Mesh.IKChains.Empty();
        Mesh.IKChains.Add(Case.WithSteps ? MakeChain("Joint1", "Tip", {{"Joint4", 0}}) : MakeChain("Joint1", "Tip", {}));
        State.SetMesh(&Mesh);
        Animate();
        State.IKTargets[0] = PositionTarget(TipTurnedBy(0.4f, 0.0f));
        State.IKTargets[0].ChainMesh = &Mesh;
        State.IKTargets[0].Active = Case.Active;
        State.NeedsRepose = 0;
        const auto Before = Locals();
        State.SolveIK();
        ExpectUnchanged(Before);
        EXPECT_EQ(State.NeedsRepose, Case.Repose);
    }
}

// Effector and goal in the joint's XZ plane at one distance: one yaw step lands on the goal.
TEST_F(Y3DIKTest, OneJointYawChainReachesTheGoalInOneStep)
{
    const Y3DIKCHAIN Chain = MakeChain("Joint4", "Tip", {{"Joint4", 0}}, 1);
    Y3DIKTARGET Target = PositionTarget(TipTurnedBy(0.4f, 0.0f));
    Solve(Chain, Target);
    EXPECT_LT(Distance(EffectorModel(Chain), Target.Target.T), 1e-5f);
    float Yaw, Pitch, Roll;
    Y3DTRMATRIX::ToEuler(Node("Joint4").LocalTransform, &Yaw, &Pitch, &Roll);
    EXPECT_NEAR(Yaw, 0.4f, 1e-6f);
    EXPECT_EQ(Target.BaseNode, &Node("Joint4"));
    EXPECT_EQ(Target.EndNode, &Node("Tip"));
}

// The ideal angle is clamped to the bone's limits, and pitch to a right angle besides.
TEST_F(Y3DIKTest, JointLimitsAndThePitchClampHoldTheAngle)
{
    struct FCase
    {
        int32_t Axis;
        float Ideal;
        float Limit; // symmetric; 0 keeps the default limits
        float Expected;
    };
    const FCase Cases[] = {{0, 1.0f, 0.0f, 0.5235988f}, {0, -1.0f, 0.0f, -0.5235988f}, {1, 2.0f, 3.0f, 1.5707964f},
        {1, -2.0f, 3.0f, -1.5707964f}, {1, 0.3f, 3.0f, 0.3f}};
    for (const FCase& Case : Cases)
    {
        SetUp();
        if (Case.Limit != 0.0f)
            for (int32_t i = 0; i < 6; i++)
                Bone("Joint4").JointLimits[i] = i % 2 ? Case.Limit : -Case.Limit;
        const Y3DIKCHAIN Chain = MakeChain("Joint4", "Tip", {{"Joint4", Case.Axis}}, 1);
        Y3DIKTARGET Target = Case.Axis == 0 ? PositionTarget(TipTurnedBy(Case.Ideal, 0.0f))
                                            : PositionTarget(TipTurnedBy(0.0f, Case.Ideal));
        Solve(Chain, Target);
        float Angles[3];
        Y3DTRMATRIX::ToEuler(Node("Joint4").LocalTransform, &Angles[0], &Angles[1], &Angles[2]);
        EXPECT_NEAR(Angles[Case.Axis], Case.Expected, 1e-6f) << Case.Axis << " " << Case.Ideal;
    }
}

// The weight slerps from the animated rotation to the solved one; positions stay animated.
TEST_F(Y3DIKTest, BlendWeightMixesAnimatedAndSolvedRotations)
{
    Y3DTRMATRIX Animated, Solved;
    Y3DTRMATRIX::RotationX(&Animated, 0.2f);
    Animated.SetRow(3, {0.5f, 0.0f, 0.0f});
    Y3DTRMATRIX::RotationY(&Solved, 0.4f);
    for (float Weight : {0.0f, 1.0f})
    {
        Node("Joint4").LocalTransform = Animated;
        const Y3DIKCHAIN Chain = MakeChain("Joint4", "Tip", {{"Joint4", 0}}, 1);
        Y3DIKTARGET Target = PositionTarget(TipTurnedBy(0.4f, 0.0f), Weight);
        Solve(Chain, Target);
        const Y3DTRMATRIX& Local = Node("Joint4").LocalTransform;
        ExpectRotationNear(Local, Weight == 0.0f ? Animated : Solved, 1e-6f);
        EXPECT_EQ(Local.T, Animated.T);
        EXPECT_TRUE(SameBits(Node("Joint4").SavedTransform, Animated));
    }
}

// A joint whose node or whose bone in the chain's mesh is missing is passed over.
TEST_F(Y3DIKTest, MissingJointIsSkipped)
{
    const Y3DIKCHAIN Chain = MakeChain("Joint4", "Tip", {{"Ghost", 0}, {"Joint4", 0}}, 1);
    Y3DIKTARGET Target = PositionTarget(TipTurnedBy(0.4f, 0.0f));
    Solve(Chain, Target);
    EXPECT_LT(Distance(EffectorModel(Chain), Target.Target.T), 1e-5f);

    Y3DMESH Other; // a chain mesh without Joint4: its limits are unknown, the joint stays put
    Other.RootBone = MakeBone("Root", Y3DTRMATRIX());
    Y3DIKTARGET Again = PositionTarget(TipTurnedBy(0.4f, 0.0f));
    Y3DSolveIKChain(State, Other, Chain, Again);
    ExpectRotationNear(Node("Joint4").LocalTransform, Y3DTRMATRIX(), 1e-6f);
}

// Out of reach, the chain points straight at the goal, at full length.
TEST_F(Y3DIKTest, UnreachableGoalLeavesTheChainStretchedTowardIt)
{
    const Y3DIKCHAIN Chain = MakeChain("Joint1", "Tip", {{"Joint1", 0}, {"Joint2", 0}, {"Joint3", 0}, {"Joint4", 0}}, 3);
    const float Angle = 0.3f;
    Y3DIKTARGET Target = PositionTarget({40.0f * std::sin(Angle), 1.0f, 40.0f * std::cos(Angle)});
    const Y3DTRMATRIX Root = Node("Root").LocalTransform, Side = Node("Side").LocalTransform;
    Solve(Chain, Target);
    const Y3DVECT3 Effector = EffectorModel(Chain);
    EXPECT_NEAR(Effector.x, 8.0f * std::sin(Angle), 1e-4f);
    EXPECT_NEAR(Effector.y, 1.0f, 1e-4f);
    EXPECT_NEAR(Effector.z, 8.0f * std::cos(Angle), 1e-4f);
    EXPECT_TRUE(SameBits(Node("Root").LocalTransform, Root));
    EXPECT_TRUE(SameBits(Node("Side").LocalTransform, Side));
}

// An orientation target turns the base joint alone until the effector frame has its rotation.
TEST_F(Y3DIKTest, OrientationTargetTurnsTheBaseJoint)
{
    Animate();
    Y3DIKCHAIN Chain = MakeChain("Joint2", "Tip", {{"Joint2", 0}});
    Y3DTRMATRIX::RotationZ(&Chain.Effector, 0.3f);
    Chain.Effector.SetRow(3, {0.0f, 0.5f, 0.0f});
    const auto EffectorFrame = [&] {
        Y3DTRMATRIX Frame;
        Node("Tip").GetWorldTransform(&Frame, Chain.Effector);
        return *Frame.ClearTranslation();
    };

    // Asked for the rotation it already has, the base stays as it was.
    Y3DIKTARGET Target;
    Target.Active = 1;
    Target.TargetKind = Y3DIK_Orientation;
    Target.Target = EffectorFrame();
    Target.Target.SetRow(3, {5.0f, 6.0f, 7.0f});
    const Y3DTRMATRIX Base = Node("Joint2").LocalTransform, Joint3 = Node("Joint3").LocalTransform;
    Solve(Chain, Target);
    ExpectRotationNear(Node("Joint2").LocalTransform, Base, 1e-5f);
    EXPECT_EQ(Node("Joint2").LocalTransform.T, Base.T);

    // A new rotation: the effector frame takes it, joints below the base keep theirs.
    Y3DTRMATRIX::RotationY(&Target.Target, 0.5f);
    Solve(Chain, Target);
    ExpectRotationNear(EffectorFrame(), Target.Target, 1e-5f);
    EXPECT_TRUE(SameBits(Node("Joint3").LocalTransform, Joint3));
}

// Mended: a base off the end bone's way to the root would have the walks run past it to the
// root; such a chain is judged once, when its nodes are cached, and never solved.
TEST_F(Y3DIKTest, BaseOffTheChainIsNotSolved)
{
    Animate();
    const Y3DIKCHAIN Chain = MakeChain("Side", "Tip", {{"Joint4", 0}});
    for (int32_t Kind : {Y3DIK_Position, Y3DIK_Orientation})
    {
        Y3DIKTARGET Target = PositionTarget(TipTurnedBy(0.4f, 0.0f));
        Target.TargetKind = Kind;
        const auto Before = Locals();
        Solve(Chain, Target);
        Solve(Chain, Target);
        ExpectUnchanged(Before);
        EXPECT_EQ(Target.BaseNode, &Node("Side"));
        EXPECT_TRUE(Target.BaseOffChain);
    }
}

// A chain whose base or end bone the skeleton lacks is not solved.
TEST_F(Y3DIKTest, MissingBaseOrEndIsNotSolved)
{
    Animate();
    for (const auto& [Base, End] : {std::pair{"Ghost", "Tip"}, std::pair{"Joint1", "Ghost"}})
    {
        const Y3DIKCHAIN Chain = MakeChain(Base, End, {{"Joint4", 0}});
        Y3DIKTARGET Target = PositionTarget(TipTurnedBy(0.4f, 0.0f));
        const auto Before = Locals();
        Solve(Chain, Target);
        ExpectUnchanged(Before);
    }
}

// The pass times itself and each kind of solve into the generation timers.
TEST_F(Y3DIKTest, GenerationTimersCountTheirSolves)
{
    Mesh.IKChains.Add(MakeChain("Joint1", "Tip", {{"Joint1", 0}, {"Joint2", 1}, {"Joint3", 1}}, 4));
    State.SetMesh(&Mesh);
    GenTime1 = GenTime2 = GenTime3 = 0;
    State.IKTargets[0].Active = 1;
    State.IKTargets[0].Target.SetTranslation({1.0f, 2.0f, 3.0f});
    State.SolveIK();
    EXPECT_NE(GenTime1, 0u);
    EXPECT_NE(GenTime2, 0u);
    EXPECT_EQ(GenTime3, 0u);
    EXPECT_GE(GenTime1, GenTime2);

    State.IKTargets[0].TargetKind = Y3DIK_Orientation;
    State.SolveIK();
    EXPECT_NE(GenTime3, 0u);
}
} // namespace

namespace
{
using namespace Y3DIKFixture;

void WriteTransform(FILE* File, const Y3DTRMATRIX& Transform)
{
    for (const auto& Row : Transform.M)
        std::fprintf(File, " %.9g %.9g %.9g", Row[0], Row[1], Row[2]);
    std::fprintf(File, " %.9g %.9g %.9g", Transform.T.x, Transform.T.y, Transform.T.z);
}

void WriteNodes(FILE* File, const Y3DBONENODE& Node)
{
    std::fprintf(File, "node %s %s", Node.Bone->Name.Text, Node.Parent ? Node.Parent->Bone->Name.Text : "-");
    WriteTransform(File, Node.LocalTransform);
    WriteTransform(File, Node.Bone->BindOffset);
    std::fputc('\n', File);
    for (int32_t i = 0; i < Node.Children.Count; i++)
        WriteNodes(File, Node.Children[i]);
}

class Y3DIKOracleTest : public FIKTest
{
protected:
    // Where the effector lands with each joint turned by its angle about its step's axis: a
    // goal the chain can reach within its limits.
    Y3DVECT3 ReachableGoal(const Y3DIKCHAIN& Chain, std::initializer_list<float> Angles)
    {
        const float* Angle = Angles.begin();
        for (int32_t s = 0; s < Chain.Steps.Count; s++, Angle++)
        {
            float Euler[3] = {0.0f, 0.0f, 0.0f};
            Euler[Chain.Steps[s].Axis] = *Angle;
            Y3DTRMATRIX::FromEuler(&Node(Chain.Steps[s].Bone.Text).LocalTransform, Euler[0], Euler[1], Euler[2]);
        }
        return EffectorModel(Chain);
    }

    // Solves from identity joints.
    void SolveAndWrite(FILE* File, const char* Name, const Y3DIKCHAIN& Chain, const Y3DVECT3& Goal, bool Reachable)
    {
        Y3DIKTARGET Target = PositionTarget(Goal);
        Y3DSolveIKChain(State, Mesh, Chain, Target);
        std::fprintf(File, "case %s %.9g %d\n", Name, Chain.Tolerance, Reachable ? 1 : 0);
        std::fprintf(File, "goal %.9g %.9g %.9g\n", Goal.x, Goal.y, Goal.z);
        std::fprintf(File, "effector %.9g %.9g %.9g\n", Chain.Effector.T.x, Chain.Effector.T.y, Chain.Effector.T.z);
        std::fprintf(File, "end %s\n", Chain.EndBone.Text);
        WriteNodes(File, State.RootNode);
        for (int32_t s = 0; s < Chain.Steps.Count; s++)
        {
            const Y3DBONE& Joint = Bone(Chain.Steps[s].Bone.Text);
            std::fprintf(File, "joint %s %d", Joint.Name.Text, Chain.Steps[s].Axis);
            for (float Limit : Joint.JointLimits)
                std::fprintf(File, " %.9g", Limit);
            std::fputc('\n', File);
        }
    }
};

// Chains of three and five joints solved for goals they can reach and for one beyond reach;
// numpy recomputes the effector from the dumped nodes and checks every joint's angles.
TEST_F(Y3DIKOracleTest, SolvesAgreeWithNumpy)
{
    for (const char* Name : {"Joint1", "Joint2", "Joint3", "Joint4", "Tip"})
        for (int32_t i = 0; i < 6; i++)
            Bone(Name).JointLimits[i] = i % 2 ? 1.0f : -0.8f;
    Y3DIKCHAIN Three = MakeChain("Joint2", "Tip", {{"Joint2", 0}, {"Joint3", 1}, {"Joint4", 1}}, 100, 0.01f);
    Y3DIKCHAIN Five = MakeChain("Joint1", "Tip", {{"Joint1", 0}, {"Joint2", 1}, {"Joint3", 2}, {"Joint4", 1}, {"Tip", 0}},
        40, 0.01f);
    // Off the links' line: from a straight chain aimed at the goal, every later joint of cyclic
    // descent would see the effector on its line to the goal already. Two pitch joints in a
    // row creep toward the goal, so the three-joint chain has many iterations.
    Three.Effector.SetTranslation({0.3f, 0.4f, 0.0f});
    Five.Effector.SetTranslation({0.5f, 0.0f, 0.5f});

    const std::string Path = TempFile("ik-results.txt");
    FILE* File = std::fopen(Path.c_str(), "w");
    ASSERT_NE(File, nullptr);
    SolveAndWrite(File, "three-a", Three, ReachableGoal(Three, {0.3f, -0.6f, 0.9f}), true);
    SolveAndWrite(File, "three-b", Three, ReachableGoal(Three, {-0.6f, -0.5f, 0.7f}), true);
    SolveAndWrite(File, "five-a", Five, ReachableGoal(Five, {0.2f, -0.3f, 0.5f, 0.4f, -0.2f}), true);
    SolveAndWrite(File, "five-b", Five, ReachableGoal(Five, {-0.5f, 0.6f, -0.4f, -0.3f, 0.6f}), true);
    SolveAndWrite(File, "five-far", Five, {30.0f, -20.0f, 5.0f}, false);
    std::fclose(File);
    const FToolResult Result = RunPythonTool("y3d_ik_frames_oracle.py", "ik " + Path);
    EXPECT_EQ(Result.ExitCode, 0) << Result.Output;
    EXPECT_NE(Result.Output.find("5 cases checked, 0 failed"), std::string::npos) << Result.Output;
    unlink(Path.c_str());
}
} // namespace
