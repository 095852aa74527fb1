// The code-built skeletal fixture of the animation tests (Y3DAnimFixtureMesh.h) and the test
// class that builds a state for it.
#pragma once

#include <gtest/gtest.h>

#include "Y3DAnimFixtureMesh.h"

namespace Y3DFixture
{
// A state built for the fixture, with its alternative mesh linked.
class FAnimTest : public testing::Test
{
protected:
    void SetUp() override
    {
        BuildAltMesh(Alt);
        BuildMesh(Mesh, &Alt);
        State.SetMesh(&Mesh);
    }

    Y3DMESH Alt;
    Y3DMESH Mesh;
    Y3DMESHSTATE State;
};
}
