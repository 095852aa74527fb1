// A level's native record as a package stores it: the first byte chooses the package version
// (61, 63, 69, 70, 71, 72 or 73), the rest is read into a level as its export data after the
// tagged values (none here), as Level/LevelRecordReader.h reads it: references name two path
// nodes, a zone and a model, whose record follows the level's. A damaged record must be a load
// error (a thrown text), never a crash, a fatal error or a huge allocation.
#include "FuzzSupport.h"

#include <iterator>

#include "CoreGlobals.h"
#include "Level/LevelRecordReader.h"
#include "VoLevel.h"
#include "VoName.h"
#include "VoNavigationClasses.h"
#include "VoPackage.h"
#include "VoPolys.h"
#include "VoZoneClasses.h"

namespace
{
constexpr int32_t VERSIONS[] = {61, 63, 69, 70, 71, 72, 73};

FLevelRecordReferences GReferences;
ULevel* GLevelObject = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzObjects();
    GLevelObject = static_cast<ULevel*>(UObject::ConstructObject(ULevel::StaticClass(), UObject::GetTransientPackage(),
                                                                 FName("FuzzLevel"), 0, nullptr, GError));
    UObject::AddRootObject(GLevelObject);
    auto* Zone = MakeRooted<AZoneInfo>("FuzzZone");
    GReferences.Model = MakeRooted<UModel>("FuzzModel");
    GReferences.Level = {MakeRooted<APathNode>("FuzzNodeA"), MakeRooted<APathNode>("FuzzNodeB"), Zone,
                         GReferences.Model};
    GReferences.Databases = {MakeRooted<UVectors>("FuzzVectors"), MakeRooted<UVectors>("FuzzPoints"),
                             MakeRooted<UBspNodes>("FuzzNodes"), MakeRooted<UBspSurfs>("FuzzSurfs"),
                             MakeRooted<UVerts>("FuzzVerts")};
    GReferences.ModelTable =
        GReferences.Databases.ReferenceTable(MakeRooted<UPolys>("FuzzPolys"), Zone, GReferences.Level[0]);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1 || Size > 1 << 20)
        return 0;
    FLevelRecordReader Ar(Data + 1, static_cast<int32_t>(Size - 1), VERSIONS[Data[0] % std::size(VERSIONS)], GReferences);
    try
    {
        GLevelObject->Serialize(Ar);
    }
    catch (const char*)
    {
        // a load error, as the package reader reports it
    }
    GReferences.Model->ClearModel(1, 0);
    return 0;
}
