// A level's native record as a package stores it: the first byte chooses the package version
// (61, 63, 69, 70, 71, 72 or 73), the rest is read into a level as its export data after the
// tagged values (none here). References and names are read as their packed indices and come
// back as none. A damaged record must be a load error (a thrown text), never a crash, a fatal
// error or a huge allocation.
#include "FuzzSupport.h"

#include <cstring>
#include <iterator>

#include "CoreGlobals.h"
#include "VoLevel.h"
#include "VoPackage.h"
#include "VoName.h"

namespace
{
constexpr int32_t VERSIONS[] = {61, 63, 69, 70, 71, 72, 73};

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
        Object = nullptr;
        return *this;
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
};

ULevel* GLevelObject = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzObjects();
    GLevelObject = static_cast<ULevel*>(UObject::ConstructObject(ULevel::StaticClass(), UObject::GetTransientPackage(),
                                                                 FName("FuzzLevel"), 0, nullptr, GError));
    UObject::AddRootObject(GLevelObject);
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
    return 0;
}
