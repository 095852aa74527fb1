// Skinned vertices of an actor checked by tests/tools/y3d_pose_oracle.py: each case is the
// full-body group at a time of the mesh's first animation, and its vertices in world space go
// back into model space through the actor's placement, a path independent of the skinning.
#pragma once

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "../../Y3D/Y3DTestArchive.h"
#include "../../Y3D/Y3DToolSupport.h"
#include "VoActor.h"
#include "Y3DEngineFrames.h"

struct FPoseOracleCase
{
    float Time = 0.0f;
    std::vector<FVector> World;
};

// What the oracle printed; its exit code 0 when every value agreed.
inline FToolResult RunPoseOracle(const Y3DMESH& Mesh, const AActor& Actor, const std::vector<FPoseOracleCase>& Cases)
{
    FY3DMemoryArchive Writer;
    Writer << const_cast<Y3DMESH&>(Mesh);
    const std::string BlockPath = TempFile("engine-pose-block.bin"), ResultsPath = TempFile("engine-pose-results.txt");
    WriteFileBytes(BlockPath, Writer.Bytes);
    FILE* File = std::fopen(ResultsPath.c_str(), "w");
    if (!File)
        return {};
    Y3DTRMATRIX WorldToModel;
    Y3DGetActorMatrix(&WorldToModel, Y3DActorPlacement(Actor));
    for (const FPoseOracleCase& Case : Cases)
    {
        std::fprintf(File, "case %.9g -1\n", Case.Time);
        for (size_t v = 0; v < Case.World.size(); v++)
        {
            Y3DVECT3 Model;
            Y3DTRMATRIX::TransformPoint(&Model, {Case.World[v].X, Case.World[v].Y, Case.World[v].Z}, WorldToModel);
            std::fprintf(File, "V %zu %.9g %.9g %.9g\n", v, Model.x, Model.y, Model.z);
        }
    }
    std::fclose(File);
    FToolResult Result = RunPythonTool("y3d_pose_oracle.py", BlockPath + " " + ResultsPath);
    unlink(BlockPath.c_str());
    unlink(ResultsPath.c_str());
    return Result;
}
