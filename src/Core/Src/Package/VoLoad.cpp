// Loading objects and packages: the load bracket, and the public operations that bring
// objects into memory from package files and report their failures.
//
// A load error is a thrown text. Each public operation catches it where its caller called,
// closes every bracket it opened, and reports the text as the caller's LOAD_ flags ask
// (ReportLoadFailure): logged, thrown on, fatal, or shown on the warning device.
#include <utility>

#include "Config/VoLocalize.h"
#include "Config/VoLocalizeFormat.h"
#include "CoreGlobals.h"
#include "Object/VoObjPrivate.h"
#include "Script/VoBytecodeVerify.h"
#include "Script/VoStateFrameCheck.h"
#include "VoClass.h"
#include "VoLinker.h"
#include "VoPackage.h"
#include "VoPageHold.h"

namespace
{
// A class made afresh over a compiled-in one keeps only its constructor, abstract flag,
// within class and compiled size (AllocateObject), so the size is what still tells.
bool IsCompiledInClass(const UObject* Object)
{
    const UClass* Class = Cast<UClass>(Object);
    return Class && Class->NativeSize != 0;
}

bool IsUnreadCompiledInClass(const UObject* Object)
{
    return IsCompiledInClass(Object) && (Object->GetFlags() & RF_NeedLoad) && Object->GetLinker();
}

// A compiled-in class of an imported package that the bracket made afresh from that package
// (its properties, layout and defaults start empty) but had not read yet when another
// package's error stopped the reading. The program goes on using the class, and the
// collector walks it, so it is read now from its own package; an error there leaves it
// unread, as before.
void ReadUnreadCompiledInClasses()
{
    for (int32_t i = 0; i < GObjLoaded.Num(); i++)
    {
        UObject* Object = GObjLoaded(i);
        if (!IsUnreadCompiledInClass(Object))
            continue;
        try
        {
            Object->GetLinker()->Preload(Object);
            Object->RoutePostLoad();
        }
        catch (const char*)
        {
        }
    }
}

// After a load error the objects made in the bracket belong to no load: each leaves its
// reader, so that a later load makes it afresh, and loses the native flag that its package
// may have given it, so that the next collection frees it instead of walking what may be
// half-read. A compiled-in class that the package replaced keeps its memory: there is
// nothing to go back to, so one still unread is read first.
void AbandonLoadedObjects()
{
    ReadUnreadCompiledInClasses();
    for (int32_t i = 0; i < GObjLoaded.Num(); i++)
    {
        UObject* Object = GObjLoaded(i);
        if (Object->GetLinker())
            Object->SetLinker(nullptr, INDEX_NONE);
        if (!IsCompiledInClass(Object))
            Object->ClearFlags(RF_Native);
    }
    GObjLoaded.Empty();
}

// Post-loading a large package's objects waited on memory at every object: the objects and
// the values read since their headers were last touched have pushed them out of the nearer
// caches, and for most objects the test of their flags and the call of PostLoad are all the
// work. Their headers are fetched as many objects ahead as that little work takes to cover a
// trip to memory.
constexpr int32_t POST_LOAD_FETCH_AHEAD = 32;

void FetchLoadedAhead(int32_t i)
{
    if (i < GObjLoaded.Num())
        __builtin_prefetch(GObjLoaded.GetData()[i]);
}

// Imports of objects that may go away are resolved afresh by the next load.
void ForgetTransientImports()
{
    for (int32_t i = 0; i < GObjLoaders.Num(); i++)
    {
        ULinkerLoad* Linker = UObject::GetLoader(i);
        for (int32_t j = 0; j < Linker->ImportMap.Num(); j++)
        {
            FImportEntry& Import = Linker->ImportMap(j);
            if (Import.XObject && !(Import.XObject->GetFlags() & RF_Native))
                Import.XObject = nullptr;
        }
    }
}

// The allocator whose pages the open outermost bracket holds, if GMalloc honours holds: the
// hold is closed on the allocator that opened it.
FPageHold* GLoadPageHold = nullptr;

void OpenPageHold()
{
    GLoadPageHold = dynamic_cast<FPageHold*>(GMalloc);
    if (GLoadPageHold)
        GLoadPageHold->BeginPageHold();
}

// After the outermost bracket's objects are read, or abandoned.
void CloseOutermostBracket()
{
    GObjBeginLoadCount--;
    ForgetTransientImports();
    if (FPageHold* Hold = std::exchange(GLoadPageHold, nullptr))
        Hold->EndPageHold();
}

// Closes the caller's bracket after a load error, which is the one reported: an error
// while the bracket's objects are read adds nothing to it.
void EndLoadAfterError()
{
    try
    {
        UObject::EndLoad();
    }
    catch (const char*)
    {
    }
}
}

ULinkerLoad* UObject::GetLoader(int32_t i)
{
    return static_cast<ULinkerLoad*>(GObjLoaders(i));
}

// The outermost bracket holds the allocator's pages (see VoPageHold.h): a load
// empties and refills pools all through, and pages handed back in between would be faulted in
// again at once.
void UObject::BeginLoad()
{
    if (GObjBeginLoadCount++ > 0)
        return;
    OpenPageHold();
    check(GObjLoaded.Num()==0);
    check(!GAutoRegister);
    for (int32_t i = 0; i < GObjLoaders.Num(); i++)
        check(GetLoader(i)->Success);
}

// The outermost end reads every object created in the bracket (its class and super
// structures first, through Preload), then post-loads them all in creation order. The
// bracket stays open meanwhile, so that a load inside an object's Serialize is an inner one
// whose objects join this reading. A load error while the objects are read closes the
// bracket and is thrown on: it fails the load that ends here, not the program.
void UObject::EndLoad()
{
    check(GObjBeginLoadCount>0);
    if (GObjBeginLoadCount > 1)
    {
        GObjBeginLoadCount--;
        return;
    }
    try
    {
        GNull->Logf(NAME_DevLoad, "Loading objects...");
        for (int32_t i = 0; i < GObjLoaded.Num(); i++)
        {
            UObject* Object = GObjLoaded(i);
            if (Object->GetFlags() & RF_Preloading)
                appThrowf("%s was left half-read by an earlier load error", Object->GetPathText());
            if (Object->GetFlags() & RF_NeedLoad)
            {
                check(Object->GetLinker());
                Object->GetLinker()->Preload(Object);
            }
        }
        // Nothing of the load has run yet: code that must not run goes before anything can.
        VerifyLoadedBytecode(GObjLoaded);
        // A frame decides which code runs first for its object: checked before anything runs.
        CheckLoadedStateFrames(GObjLoaded);
        const int32_t OriginalNum = GObjLoaded.Num();
        for (int32_t i = 0; i < GObjLoaded.Num(); i++)
        {
            FetchLoadedAhead(i + POST_LOAD_FETCH_AHEAD);
            GObjLoaded(i)->RoutePostLoad();
        }
        check(GObjLoaded.Num()==OriginalNum);
        GObjLoaded.Empty();
    }
    catch (const char* Error)
    {
        FCaughtText Text(Error);
        AbandonLoadedObjects();
        CloseOutermostBracket();
        appThrowf("%s", *Text);
    }
    CloseOutermostBracket();
}

void UObject::ReportLoadFailure(uint32_t LoadFlags, const char* Error, const char* Format,
                                std::initializer_list<const char*> Args)
{
    // Error may lie in the buffer that the next thrown text overwrites.
    FCaughtText Thrown(Error);
    char Message[4096];
    appFormatLocalized(Message, sizeof(Message), Format, Args);
    if (!(LoadFlags & LOAD_NoLog))
        GLog->Log(NAME_Warning, Message);
    if (LoadFlags & LOAD_Throw)
        appThrowf("%s", *Thrown);
    if (LoadFlags & LOAD_FatalOnFail)
        appError(Message);
    if (!(LoadFlags & LOAD_NoWarnDevice) && GWarn)
        GWarn->Log(Message);
}

UObject* UObject::LoadPackage(UObject* InOuter, const char* Filename, uint32_t LoadFlags)
{
    UObject* Result = nullptr;
    BeginLoad();
    bool BracketOpen = true;
    try
    {
        if (!Filename)
            Filename = InOuter->GetName();
        ULinkerLoad* Linker = OpenPackageLinker(InOuter, Filename, LoadFlags | LOAD_Throw, nullptr, nullptr);
        // Without a reader the package is compiled-in only: it is what there is to load.
        Result = Linker ? Linker->LinkerRoot : InOuter;
        if (Linker && !(LoadFlags & LOAD_NoCreate))
            Linker->LoadAllExports();
        BracketOpen = false;
        EndLoad();
    }
    catch (const char* Error)
    {
        FCaughtText Text(Error);
        if (BracketOpen)
            EndLoadAfterError();
        ReportLoadFailure(LoadFlags, *Text, LocalizeError("FailedLoadPackage", "Core"), {*Text});
        return nullptr;
    }
    return Result;
}

namespace
{
// The packages that GObjPackageRemap names for the package that failed, newest first.
TArray<FName> RemappedPackages(UObject* InOuter)
{
    TArray<FName> Names;
    if (GObjPackageRemap)
        GObjPackageRemap->MultiFind(InOuter->GetFName(), Names);
    return Names;
}
}

UObject* UObject::LoadObject(UClass* ObjectClass, UObject* InOuter, const char* InName, const char* Filename,
                             uint32_t LoadFlags, UPackageMap* Sandbox)
{
    check(ObjectClass);
    check(InName);
    BeginLoad();
    bool BracketOpen = true;
    try
    {
        ResolvePath(InOuter, InName, 1, 1);
        while (InOuter && InOuter->GetOuter())
            InOuter = InOuter->GetOuter();
        if (!(LoadFlags & LOAD_MemoryOnly))
        {
            ULinkerLoad* Linker = OpenPackageLinker(InOuter, Filename, LoadFlags | LOAD_Throw | LOAD_AllowCompiledIn,
                                                    Sandbox, nullptr);
            if (Linker)
            {
                if (UObject* Result = Linker->Create(ObjectClass, FName(InName), LoadFlags, 0))
                {
                    BracketOpen = false;
                    EndLoad();
                    return Result;
                }
            }
        }
        if (UObject* Result = FindObject(ObjectClass, InOuter, InName))
        {
            BracketOpen = false;
            EndLoad();
            return Result;
        }
        appThrowCoreError("ObjectNotFound",
                          {ObjectClass->GetName(), InOuter ? InOuter->GetPathText() : "None", InName});
    }
    catch (const char* Error)
    {
        FCaughtText Text(Error);
        if (BracketOpen)
            EndLoadAfterError();
        if (InOuter && !(LoadFlags & LOAD_NoRemap) && !Filename)
        {
            const TArray<FName> Remaps = RemappedPackages(InOuter);
            for (int32_t i = 0; i < Remaps.Num(); i++)
            {
                if (UObject* Result = LoadObject(ObjectClass, FindOrCreatePackage(nullptr, *Remaps(i)), InName,
                                                 nullptr, LoadFlags | LOAD_NoRemap, Sandbox))
                    return Result;
            }
        }
        ReportLoadFailure(LoadFlags, *Text, LocalizeError("FailedLoadObject", "Core"),
                          {ObjectClass->GetName(), InOuter ? InOuter->GetName() : "None", InName, *Text});
    }
    return nullptr;
}

UClass* UObject::LoadClass(UClass* BaseClass, UObject* InOuter, const char* InName, const char* Filename,
                           uint32_t LoadFlags, UPackageMap* Sandbox)
{
    check(BaseClass);
    try
    {
        auto* Result = static_cast<UClass*>(
            LoadObject(UClass::StaticClass(), InOuter, InName, Filename, LoadFlags | LOAD_Throw, Sandbox));
        if (Result && !Result->IsChildOf(BaseClass))
            appThrowCoreError("LoadClassMismatch", {Result->GetQualifiedName(), BaseClass->GetQualifiedName()});
        return Result;
    }
    catch (const char* Error)
    {
        FCaughtText Text(Error);
        ReportLoadFailure(LoadFlags, *Text, *Text, {});
    }
    return nullptr;
}
