// The package reader's objects: creating exports, resolving package indices, reading an
// export's data, lazy arrays, and letting go of objects and the file.
#include "CoreGlobals.h"
#include "Object/VoObjPrivate.h"
#include "VoClass.h"
#include "VoLinkerPrivate.h"

namespace
{
// A number as text for a localised message, in a rotating static buffer.
const char* IntText(int32_t Value)
{
    char* Buffer = appStaticString1024();
    appSprintf(Buffer, "%i", Value);
    return Buffer;
}

// Keeps the file's read limit and position of an outer read while an export is read, and
// puts them back however the read ends. The exports being read, of every reader, are a chain
// of these scopes on the stack, innermost first: what a warning about the data names.
class FExportReadScope
{
public:
    FExportReadScope(FLinkerFile& InFile, UObject* InObject)
        : File(InFile), Resume(File.Tell()), OuterLimit(File.GetLimit()), Object(InObject), Outer(Innermost)
    {
        Innermost = this;
    }
    ~FExportReadScope()
    {
        Innermost = Outer;
        File.SeekWithLimit(Resume, OuterLimit);
    }
    FExportReadScope(const FExportReadScope&) = delete;
    FExportReadScope& operator=(const FExportReadScope&) = delete;

    static UObject* InnermostObject() { return Innermost ? Innermost->Object : nullptr; }

private:
    static inline const FExportReadScope* Innermost = nullptr;

    FLinkerFile& File;
    int32_t Resume;
    int32_t OuterLimit;
    UObject* const Object;
    const FExportReadScope* const Outer;
};

// Marks an export as being made until its object exists. Making it needs its class and
// outer first; in a damaged package these may lead back to the export itself, which would
// recurse for ever, so coming back to an export being made is a load error. The exports being
// made, of every reader, are a chain of these scopes on the stack, innermost first: entering
// and leaving one costs a store, where a list with room of its own cost a tenth of making a
// plain object.
class FExportMakingScope
{
public:
    FExportMakingScope(ULinkerLoad& InLinker, int32_t InIndex) : Linker(InLinker), Index(InIndex), Outer(Innermost)
    {
        for (const FExportMakingScope* Making = Outer; Making; Making = Making->Outer)
        {
            if (&Making->Linker == &Linker && Making->Index == Index)
                appThrowCorruptPackage(*Linker.Filename, "the class or outer of %s leads back to it",
                                       Linker.ExportFullName(Index));
        }
        Innermost = this;
    }
    ~FExportMakingScope() { Innermost = Outer; }
    FExportMakingScope(const FExportMakingScope&) = delete;
    FExportMakingScope& operator=(const FExportMakingScope&) = delete;

private:
    static inline const FExportMakingScope* Innermost = nullptr;

    ULinkerLoad& Linker;
    const int32_t Index;
    const FExportMakingScope* const Outer;
};

// What the object system says when it refuses to make an export, for the load error that
// names the export. Made for every export and almost never written to: nothing is allocated
// or freed unless it is, where a device holding a string cost two calls to free nothing.
class FRefusal final : public FOutputDevice
{
public:
    FRefusal() { Text[0] = 0; }
    void Serialize(const char* V, FName) override { appStrncat(Text, V, sizeof(Text)); }

    char Text[1024];
};

// IndexToObject in line for an import already resolved, what an export's class is for nearly
// every export: the call costs more than the lookup.
UObject* ResolvedObject(ULinkerLoad& Linker, int32_t Index)
{
    if (Index < 0 && ~Index < Linker.ImportMap.Num())
    {
        if (UObject* Resolved = Linker.ImportMap(~Index).XObject)
            return Resolved;
    }
    return Linker.IndexToObject(Index);
}
}

UObject* ULinkerLoad::CreateExport(int32_t i)
{
    if (ExportMap(i)._Object)
        return ExportMap(i)._Object;
    if (!(ExportMap(i).ObjectFlags & ContextFlags))
        return nullptr;
    const FExportEntry Export = ExportMap(i);
    if (Export.ObjectName == NAME_None && (Export.ObjectFlags & RF_Public))
        appThrowCorruptPackage(*Filename, "export %i is public but has no name", i);
    FExportMakingScope Making(*this, i);
    UObject* ClassObject = Export.ClassIndex ? ResolvedObject(*this, Export.ClassIndex) : UClass::StaticClass();
    // A class import left unresolved (a broken link the load tolerated) makes no object;
    // a class index that names something other than a class is damaged data.
    if (!ClassObject)
    {
        GLog->Logf(NAME_DevLoad, "%s not created: its class is not loaded", ExportFullName(i));
        return nullptr;
    }
    if (ClassObject->GetClass() != UClass::StaticClass())
        appThrowCorruptPackage(*Filename, "the class of %s is %s, not a class", ExportFullName(i),
                               QualifiedNameOf(ClassObject));
    auto* LoadClass = static_cast<UClass*>(ClassObject);
    if (LoadClass->GetFName() == NAME_Camera)
        return nullptr;
    // No reader derives from this one: its own Preload is called without the table.
    ULinkerLoad::Preload(LoadClass);
    // A class still being read has no size yet: its object would be allocated short.
    if (LoadClass->GetFlags() & RF_Preloading)
        appThrowCorruptPackage(*Filename, "%s is of the class %s, which is still being read", ExportFullName(i),
                               LoadClass->GetPathText());
    UObject* ThisParent = Export.PackageIndex ? IndexToObject(Export.PackageIndex) : LinkerRoot;
    if (ExportMap(i)._Object)
        return ExportMap(i)._Object;

    // What the object system refuses to make (an abstract class, an outer of the wrong kind,
    // an object in the place of one of a subclass) is the file's fault here: a load error
    // naming the export, not the fatal error.
    FRefusal Refusal;
    UObject* Object = ConstructObject(LoadClass, ThisParent, Export.ObjectName,
                                      (Export.ObjectFlags & RF_LoadMask) | RF_NeedLoad | RF_NeedPostLoad, nullptr,
                                      &Refusal);
    if (!Object)
        appThrowCorruptPackage(*Filename, "%s not created: %s", ExportFullName(i), Refusal.Text);
    ExportMap(i)._Object = Object;
    Object->SetLinker(this, i);
    GObjLoaded.AddItem(Object);
    // The path is put together only for a listener: this runs for every export.
    if (appIsLogHeard(GNull, NAME_DevLoad))
    {
        char Path[1024];
        GNull->Logf(NAME_DevLoad, "Created %s %s", LoadClass->GetName(), Object->GetPathText(nullptr, Path, sizeof(Path)));
    }
    // A class is a structure: an object that is none (most exports) needs no second test.
    if (UStruct* Struct = Cast<UStruct>(Object))
    {
        if (Export.SuperIndex)
        {
            UObject* Super = IndexToObject(Export.SuperIndex);
            if (!IsSuperOfKind(Struct, Super))
                appThrowCorruptPackage(*Filename, "the super of %s is %s, no %s", ExportFullName(i),
                                       QualifiedNameOf(Super), Object->GetClass()->GetName());
            // A super that is the struct itself, or one of its subs, makes a chain that never
            // ends: binding a class walks it at once.
            Struct->SuperField = static_cast<UStruct*>(Super);
            if (!SupersEnd(Struct))
            {
                Struct->SuperField = nullptr;
                appThrowCorruptPackage(*Filename, "the supers of %s form a cycle", ExportFullName(i));
            }
        }
        if (UClass* Class = Cast<UClass>(Struct))
            Class->Bind();
    }
    return Object;
}

UObject* ULinkerLoad::IndexToObject(int32_t Index)
{
    if (Index > 0)
    {
        if (Index - 1 >= ExportMap.Num())
            appThrowCorruptPackage(*Filename, "%s",
                                   LocalizeCoreError("ExportIndex", {IntText(Index - 1), IntText(ExportMap.Num())}));
        return CreateExport(Index - 1);
    }
    if (Index < 0)
    {
        const int32_t i = ~Index;
        if (i >= ImportMap.Num())
            appThrowCorruptPackage(*Filename, "%s",
                                   LocalizeCoreError("ImportIndex", {IntText(i), IntText(ImportMap.Num())}));
        if (!ImportMap(i).XObject && ImportMap(i).SourceIndex >= 0)
        {
            check(ImportMap(i).SourceLinker);
            UObject* Resolved = ImportMap(i).SourceLinker->CreateExport(ImportMap(i).SourceIndex);
            ImportMap(i).XObject = Resolved;
        }
        return ImportMap(i).XObject;
    }
    return nullptr;
}

namespace
{
// How many exports ahead of the one being made LoadAllExports asks for a bin of the object
// hash: far enough for the bin to come from memory while the exports between are made.
constexpr int32_t BIN_PREFETCH_DISTANCE = 8;

// The outer of an export when it is made already, else null.
const UObject* MadeOuter(ULinkerLoad& Linker, const FExportEntry& Export)
{
    const int32_t Index = Export.PackageIndex;
    if (Index == 0)
        return Linker.LinkerRoot;
    if (Index > 0)
        return Index - 1 < Linker.ExportMap.Num() ? Linker.ExportMap(Index - 1)._Object : nullptr;
    return ~Index < Linker.ImportMap.Num() ? Linker.ImportMap(~Index).XObject : nullptr;
}

// Asks for the object hash bin that making export i looks its name up in. Nothing is resolved
// for it: an outer not made yet is left to the making.
void PrefetchExportBin(ULinkerLoad& Linker, int32_t i)
{
    if (i >= Linker.ExportMap.Num())
        return;
    const FExportEntry& Export = Linker.ExportMap(i);
    if (const UObject* Outer = MadeOuter(Linker, Export))
        GObjHash.PrefetchHead(Export.ObjectName, Outer->GetIndex());
}
}

void ULinkerLoad::LoadAllExports()
{
    // Every export joins the loaded objects: room for them at once spares the list's growth.
    GObjLoaded.Reserve(ExportMap.Num());
    for (int32_t i = 0; i < ExportMap.Num(); i++)
    {
        PrefetchExportBin(*this, i + BIN_PREFETCH_DISTANCE);
        CreateExport(i);
    }
}

namespace
{
// Reads the data of Object, an export of Linker that still needs it. Out of line from
// Preload: most calls of Preload are for an object that needs nothing (every object asks for
// its class, most often one that another reader or none serves), and with the reading in its
// body Preload would save and restore the registers the reading needs for those too.
[[gnu::noinline]] void ReadExportData(ULinkerLoad& Linker, UObject* Object)
{
    check(Linker.IsValid());
    if (UStruct* Struct = Cast<UStruct>(Object); Struct && Struct->GetSuperStruct())
    {
        if (!SupersEnd(Struct))
            appThrowCorruptPackage(*Linker.Filename, "the supers of %s form a cycle", Object->GetPathText());
        Linker.Preload(Struct->GetSuperStruct());
    }
    const FExportEntry& Export = Linker.ExportMap(Object->GetLinkerIndex());
    check(Export._Object==Object);
    const int32_t SerialOffset = Export.SerialOffset;
    const int32_t SerialSize = Export.SerialSize;
    FLinkerFile& File = LinkerFileOf(Linker);
    FExportReadScope Scope(File, Object);
    File.SeekWithLimit(SerialOffset, SerialOffset + SerialSize);
    File.Precache(SerialSize);
    Object->ClearFlags(RF_NeedLoad);
    Object->SetFlags(RF_Preloading);
    Object->Serialize(Linker);
    Object->ClearFlags(RF_Preloading);
    const int32_t Read = File.Tell() - SerialOffset;
    if (Read != SerialSize)
        appThrowf("%s",
                  LocalizeCoreError("SerialSize", {Object->GetQualifiedName(), IntText(Read), IntText(SerialSize)}));
}
}

UObject* appExportBeingRead()
{
    return FExportReadScope::InnermostObject();
}

// The reader checks itself only where it reads: every object's Serialize asks its archive to
// preload the object's class, most often a class that another reader or none serves.
void ULinkerLoad::Preload(UObject* Object)
{
    check(Object);
    if (Object->GetLinker() != this)
    {
        if (Object->GetLinker())
            Object->GetLinker()->Preload(Object);
        return;
    }
    if (Object->GetFlags() & RF_NeedLoad)
        ReadExportData(*this, Object);
}

void ULinkerLoad::AttachLazyLoader(FLazyLoader* LazyLoader)
{
    LazyLoaders.AddItem(LazyLoader);
    LazyLoader->SavedArchive = this;
    LazyLoader->SavedPosition = Tell();
}

void ULinkerLoad::DetachLazyLoader(FLazyLoader* LazyLoader)
{
    const int32_t Removed = LazyLoaders.RemoveItem(LazyLoader);
    if (Removed != 1)
        appErrorf("Detachment inconsistency: %i (%s)", Removed, *Filename);
    LazyLoader->SavedPosition = 0;
    LazyLoader->SavedArchive = nullptr;
}

void ULinkerLoad::DetachExport(int32_t i)
{
    FExportEntry& Export = ExportMap(i);
    check(Export._Object);
    UObject* Object = Export._Object;
    const char* ClassText = *ExportClassName(i);
    if (!Object->IsValid())
        appErrorf("Linker object %s %s.%s is invalid", ClassText, LinkerRoot->GetName(), *Export.ObjectName);
    if (Object->GetLinker() != this)
        appErrorf("Linker object %s %s.%s mislinked", ClassText, LinkerRoot->GetName(), *Export.ObjectName);
    if (Object->GetLinkerIndex() != i)
        appErrorf("Linker object %s %s.%s misindexed", ClassText, LinkerRoot->GetName(), *Export.ObjectName);
    Object->SetLinker(nullptr, INDEX_NONE);
}

void ULinkerLoad::Destroy()
{
    GLog->Logf("Unloading: %s", QualifiedNameOf(LinkerRoot));
    for (int32_t i = 0; i < LazyLoaders.Num(); i++)
    {
        LazyLoaders(i)->SavedArchive = nullptr;
        LazyLoaders(i)->SavedPosition = 0;
    }
    LazyLoaders.Empty();
    for (int32_t i = 0; i < ExportMap.Num(); i++)
    {
        if (ExportMap(i)._Object)
            DetachExport(i);
    }
    GObjLoaders.RemoveItem(this);
    delete Loader;
    Loader = nullptr;
    Super::Destroy();
}

void ULinkerLoad::Serialize(FArchive& Ar)
{
    Super::Serialize(Ar);
    LazyLoaders.CountBytes(Ar);
}
