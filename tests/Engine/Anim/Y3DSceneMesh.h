// The skeletal data of the engine's animation tests: the library's code-built fixture mesh (or
// its alternative mesh), each with one IK chain from the spine to the left arm. The engine
// tests put it in mesh objects they make; the map tool saves it in a map package.
#pragma once

#include "../../Y3D/Y3DAnimFixtureMesh.h"

inline Y3DIKCHAIN Y3DSceneChain(const char* Name, const char* Base, const char* End)
{
    Y3DIKCHAIN Chain;
    Chain.Name = Name;
    Chain.BaseBone = Base;
    Chain.EndBone = End;
    Y3DIKITER Step;
    Step.Bone = Base;
    Chain.Steps.Add(Step);
    return Chain;
}

// The fixture ("AnimFixture", chain "Reach") or its alternative ("AltMesh", chain "AltReach").
inline void BuildSceneMeshData(Y3DMESH& Data, bool bAlternative)
{
    if (bAlternative)
    {
        Y3DFixture::BuildAltMesh(Data);
        Data.IKChains.Add(Y3DSceneChain("AltReach", "Spine", "ArmL"));
    }
    else
    {
        Y3DFixture::BuildMesh(Data);
        Data.IKChains.Add(Y3DSceneChain("Reach", "Spine", "ArmL"));
    }
}
