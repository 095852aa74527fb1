// The code-built skeleton of the IK tests.
//
// Root → Joint1 (one unit up) → Joint2 → Joint3 → Joint4 → Tip, each link two units along z,
// and Root → Side, a bone off the chain. A chain runs from a base bone to an end bone with an
// effector at the end bone's origin unless a test moves it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <utility>

#include "Y3DIK.h"

namespace Y3DIKFixture
{
inline constexpr float LinkLength = 2.0f;

inline Y3DTRMATRIX Translation(float X, float Y, float Z)
{
    Y3DTRMATRIX Result;
    return *Result.SetTranslation({X, Y, Z});
}

inline Y3DBONE MakeBone(const char* Name, const Y3DTRMATRIX& Bind)
{
    Y3DBONE Bone;
    Bone.Name = Name;
    Bone.BindOffset = Bind;
    return Bone;
}

inline Y3DBONE MakeSkeleton()
{
    const char* Links[] = {"Joint2", "Joint3", "Joint4", "Tip"};
    Y3DBONE Below = MakeBone("Tip", Translation(0.0f, 0.0f, LinkLength));
    for (int32_t i = 2; i >= 0; i--)
    {
        Y3DBONE Link = MakeBone(Links[i], Translation(0.0f, 0.0f, LinkLength));
        Link.Children.Add(Below);
        Below = Link;
    }
    Y3DBONE Joint1 = MakeBone("Joint1", Translation(0.0f, 1.0f, 0.0f));
    Joint1.Children.Add(Below);
    Y3DBONE Root = MakeBone("Root", Y3DTRMATRIX());
    Root.Children.Add(Joint1);
    Root.Children.Add(MakeBone("Side", Translation(1.0f, 0.0f, 0.0f)));
    return Root;
}

inline Y3DIKCHAIN MakeChain(const char* Base, const char* End, std::initializer_list<std::pair<const char*, int32_t>> Steps,
    int32_t Iterations = 2, float Tolerance = 0.001f)
{
    Y3DIKCHAIN Chain;
    Chain.Name = "Chain";
    Chain.BaseBone = Base;
    Chain.EndBone = End;
    for (const auto& [Bone, Axis] : Steps)
    {
        Y3DIKITER Step;
        Step.Bone = Bone;
        Step.Axis = Axis;
        Chain.Steps.Add(Step);
    }
    Chain.Iterations = Iterations;
    Chain.Tolerance = Tolerance;
    return Chain;
}

inline Y3DIKTARGET PositionTarget(const Y3DVECT3& Goal, float Weight = 1.0f)
{
    Y3DIKTARGET Target;
    Target.Active = 1;
    Target.TargetKind = Y3DIK_Position;
    Target.Target.SetTranslation(Goal);
    Target.BlendWeight = Weight;
    return Target;
}

inline bool SameBits(const Y3DTRMATRIX& A, const Y3DTRMATRIX& B)
{
    return std::memcmp(&A, &B, sizeof(A)) == 0;
}

// A mesh with the fixture skeleton and a state built for it.
class FIKTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Mesh.Name = "IKFixture";
        Mesh.RootBone = MakeSkeleton();
        State.SetMesh(&Mesh);
    }

    Y3DBONENODE& Node(const char* Name) { return *State.RootNode.Find(Name); }
    Y3DBONE& Bone(const char* Name) { return *const_cast<Y3DBONE*>(Mesh.RootBone.FindBone(Name)); }

    // The model position of the chain's effector.
    Y3DVECT3 EffectorModel(const Y3DIKCHAIN& Chain)
    {
        Y3DTRMATRIX World;
        Node(Chain.EndBone.Text).GetWorldTransform(&World, Chain.Effector);
        return World.T;
    }

    Y3DMESH Mesh;
    Y3DMESHSTATE State;
};
} // namespace Y3DIKFixture
