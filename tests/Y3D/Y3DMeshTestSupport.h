// Fixture meshes of the animation library's tests, made by the independent python3 writer.
#pragma once

#include <map>
#include <string>

#include "Y3DMesh.h"
#include "Y3DToolSupport.h"

// The fixture mesh of tests/tools/y3d_mesh.py in the layout of Version, made once a process.
inline FBytes FixtureBlock(int32_t Version)
{
    static std::map<int32_t, FBytes> Made;
    if (Made.count(Version))
        return Made[Version];
    const std::string Path = TempFile("fixture" + std::to_string(Version));
    const FToolResult Result = RunPythonTool("y3d_mesh.py", "fixture " + std::to_string(Version) + " " + Path);
    FBytes Bytes = ReadFileBytes(Path);
    unlink(Path.c_str());
    if (Result.ExitCode != 0)
        return FBytes();
    return Made[Version] = Bytes;
}

// Reads a block at a data version; the archive tells whether it failed and where it stopped.
inline FY3DMemoryArchive LoadMesh(const FBytes& Bytes, Y3DMESH& Mesh, int32_t Version = Y3D_NEWEST_VERSION)
{
    FY3DMemoryArchive Reader(Bytes);
    Reader.SetY3DVersion(Version);
    Reader << Mesh;
    return Reader;
}
