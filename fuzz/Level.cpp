// A level's native record as a package stores it: the first byte chooses the package version
// (61, 63, 69, 70, 71, 72 or 73), the rest is read into a level as its export data after the
// tagged values (none here). Names are read as their packed indices and come back as none;
// references are packed indices into a table of two path nodes, a zone and a model. When the
// level preloads its model, the model's record follows the level's, with the records of its
// databases up to version 61 (Geometry/ModelRecordSupport.h). A damaged record must be a load
// error (a thrown text), never a crash, a fatal error or a huge allocation.
#include "FuzzSupport.h"

#include <cstring>
#include <iterator>
#include <vector>

#include "CoreGlobals.h"
#include "Geometry/ModelRecordSupport.h"
#include "VoLevel.h"
#include "VoName.h"
#include "VoNavigationClasses.h"
#include "VoPackage.h"
#include "VoPolys.h"
#include "VoZoneClasses.h"

namespace
{
constexpr int32_t VERSIONS[] = {61, 63, 69, 70, 71, 72, 73};

template<class T> T* MakeRooted(const char* Name)
{
    UObject* Object =
        UObject::ConstructObject(T::StaticClass(), UObject::GetTransientPackage(), FName(Name), 0, nullptr, GError);
    UObject::AddRootObject(Object);
    return static_cast<T*>(Object);
}

// What the level's references name, and the model's own references.
struct FReferences
{
    UModel* Model = nullptr;
    std::vector<UObject*> Level;
    FModelDatabases Databases;
    std::vector<UObject*> ModelTable;
};
FReferences GReferences;

// Reads the input's bytes; a read past the end sets the error and gives zeros.
class FFuzzReader final : public FArchive
{
public:
    FFuzzReader(const uint8_t* InData, int32_t InSize, int32_t Version) : Data(InData), Size(InSize)
    {
        Loading = 1;
        PackageVersion = Version;
    }

    void Serialize(void* V, int32_t Length) override
    {
        if (Length < 0 || Length > Size - Position)
        {
            Error = 1;
            std::memset(V, 0, Length < 0 ? 0 : Length);
            return;
        }
        std::memcpy(V, Data + Position, Length);
        Position += Length;
    }
    int32_t Tell() override { return Position; }
    int32_t TotalSize() override { return Size; }
    FArchive& operator<<(UObject*& Object) override
    {
        int32_t Index = 0;
        SerializePackedIndex(Index);
        const std::vector<UObject*>& Table = GReferences.Level;
        Object = Index > 0 && Index <= static_cast<int32_t>(Table.size()) ? Table[Index - 1] : nullptr;
        return *this;
    }
    // The model's record follows the level's; it loads once, when the level preloads it.
    void Preload(UObject* Object) override
    {
        if (Object != GReferences.Model || ModelLoaded)
            return;
        ModelLoaded = true;
        FLazyMemoryArchive Model(Data + Position, static_cast<size_t>(Size - Position), PackageVersion);
        Model.References = &GReferences.ModelTable;
        LoadModelRecord(Model, *GReferences.Model, GReferences.Databases);
        Position = Size;
    }
    FArchive& operator<<(FName& Name) override
    {
        int32_t Index = 0;
        SerializePackedIndex(Index);
        Name = FName();
        return *this;
    }

private:
    const uint8_t* Data;
    int32_t Size;
    int32_t Position = 0;
    bool ModelLoaded = false;
};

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
    FFuzzReader Ar(Data + 1, static_cast<int32_t>(Size - 1), VERSIONS[Data[0] % std::size(VERSIONS)]);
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
