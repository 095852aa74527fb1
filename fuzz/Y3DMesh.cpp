// The animation library's mesh as packages hand it over: the input read as a mesh of the
// newest layout, then again as one of an older layout (picked by the input's size), since each
// version reads its own set of fields.
#include "FuzzSupport.h"

#include "Y3DMesh.h"
#include "Y3DTestArchive.h"

namespace
{
void ReadMesh(const uint8_t* Data, size_t Size, int32_t Version)
{
    Y3DMESH Mesh;
    FY3DMemoryArchive Reader(FBytes(Data, Data + Size));
    Reader.SetY3DVersion(Version);
    Reader << Mesh;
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
