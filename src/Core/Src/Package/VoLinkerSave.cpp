// The package writer's linker: the file it writes and the indices it writes for objects and
// names.
#include "CoreGlobals.h"
#include "VoFile.h"
#include "VoLinkerSave.h"
#include "VoPackage.h"

namespace
{
// Keeps the file writer's error text. The writer reports a failure to its error device,
// also from its destructor when closing the file fails; a device that threw from there would
// end the process. The writer's error flag is checked after every operation instead, and the
// kept text thrown from there. One save runs at a time.
class FSaveFileErrors : public FOutputDevice
{
public:
    void Serialize(const char* V, FName) override
    {
        if (!Text[0])
            appStrncpy(Text, V, sizeof(Text));
    }
    void Reset() { Text[0] = 0; }
    void ThrowIfFailed(const FArchive& File) const
    {
        if (File.IsError())
            appThrowf("%s", Text[0] ? Text : "Write failed");
    }

private:
    char Text[1024] = {};
};

FSaveFileErrors GSaveFileErrors;
}

ULinkerSave::ULinkerSave(UObject* InRoot, const char* InFilename) : ULinker(InRoot, InFilename), Saver(nullptr)
{
    PackageVersion = PACKAGE_FILE_VERSION;
    Saving = 1;
    Persistent = 1;
    ForEditor = GIsEditor;
    Reserved1 = 1;
    Reserved2 = 1;
    Summary.Tag = PACKAGE_FILE_TAG;
    Summary.FileVersion = PACKAGE_FILE_VERSION;
    if (const auto* Package = Cast<UPackage>(LinkerRoot))
        Summary.PackageFlags = Package->PackageFlags;
    ObjectIndices.AddZeroed(GObjObjects.Num());
    NameIndices.AddZeroed(FName::GetMaxNames());
    Success = 1;
}

ULinkerSave* ULinkerSave::OpenWriter(UObject* InRoot, const char* InFilename)
{
    UObject* Memory = AllocateObject(StaticClass(), GetTransientPackage(), NAME_None, 0, nullptr, GError);
    if (!Memory)
        return nullptr;
    auto* Linker = ::new (Memory) ULinkerSave(InRoot, InFilename);
    GSaveFileErrors.Reset();
    Linker->Saver = GFileManager->CreateFileWriter(InFilename, 0, &GSaveFileErrors);
    if (!Linker->Saver)
    {
        Linker->RouteDestroy();
        delete Linker;
        appThrowCoreError("OpenFailed", {});
    }
    return Linker;
}

void ULinkerSave::CloseFile()
{
    Saver->Close();
    GSaveFileErrors.ThrowIfFailed(*Saver);
    delete Saver;
    Saver = nullptr;
}

void ULinkerSave::Destroy()
{
    delete Saver;
    Saver = nullptr;
    Super::Destroy();
}

void ULinkerSave::Serialize(void* V, int32_t Length)
{
    Saver->Serialize(V, Length);
    GSaveFileErrors.ThrowIfFailed(*Saver);
}

FArchive& ULinkerSave::operator<<(UObject*& Object)
{
    int32_t Index = MapObject(Object);
    SerializePackedIndex(Index);
    return *this;
}

FArchive& ULinkerSave::operator<<(FName& Name)
{
    int32_t Index = MapName(&Name);
    SerializePackedIndex(Index);
    return *this;
}

// Objects made after the writer was opened, and names added since, are not in the package.
int32_t ULinkerSave::MapName(FName* Name)
{
    const int32_t Index = Name->GetIndex();
    return Index >= 0 && Index < NameIndices.Num() ? NameIndices(Index) : 0;
}

int32_t ULinkerSave::MapObject(UObject* Object)
{
    if (!Object)
        return 0;
    const int32_t Index = Object->GetIndex();
    return Index >= 0 && Index < ObjectIndices.Num() ? ObjectIndices(Index) : 0;
}

int32_t ULinkerSave::Tell()
{
    return Saver->Tell();
}

void ULinkerSave::Seek(int32_t InPos)
{
    Saver->Seek(InPos);
    GSaveFileErrors.ThrowIfFailed(*Saver);
}
