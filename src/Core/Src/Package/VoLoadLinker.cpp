// Choosing, reusing and getting rid of package readers.
#include "Config/VoLocalize.h"
#include "CoreGlobals.h"
#include "Object/VoObjPrivate.h"
#include "VoClass.h"
#include "VoLinker.h"
#include "VoPackage.h"
#include "VoPackageMap.h"

namespace
{
ULinkerLoad* FindLoaderOf(UObject* Root)
{
    for (int32_t i = 0; i < GObjLoaders.Num(); i++)
    {
        if (UObject::GetLoader(i)->LinkerRoot == Root)
            return UObject::GetLoader(i);
    }
    return nullptr;
}

// The file name after its last folder separator or drive colon, cut at its first dot.
void PackageNameOfFile(const char* Filename, char* Result, int32_t Size)
{
    // For "C:\Maps\Arena.old.pkg" Start ends up at "Arena.old.pkg" and the result is "Arena". Dots
    // in folder names do no harm, because the cut is made after the copy.
    const char* Start = Filename;
    for (const char* C = Filename; *C; C++)
    {
        if (*C == '\\' || *C == '/' || *C == ':')
            Start = C + 1;
    }
    appStrncpy(Result, Start, Size);
    if (char* Dot = appStrchr(Result, '.'))
        *Dot = 0;
}

bool IsBoundToCompiledIn(UObject* Outer)
{
    const UPackage* Package = Cast<UPackage>(Outer);
    return Package && Package->BoundRecord;
}
}

// Reuses the reader whose root is InOuter if there is one. Otherwise it looks for a file, by
// InFilename when given and else by the package's own name, and opens a reader on it. A load
// bracket must already be open.
ULinkerLoad* UObject::OpenPackageLinker(UObject* InOuter, const char* InFilename, uint32_t LoadFlags,
                                        UPackageMap* Sandbox, const FGuid* CompatibleGuid)
{
    check(GObjBeginLoadCount);
    ULinkerLoad* Result = InOuter ? FindLoaderOf(InOuter) : nullptr;
    char NewFilename[PACKAGE_PATH_SIZE] = "";
    try
    {
        UObject* Package = InOuter;
        if (!Result && InFilename)
        {
            if (!appFindPackageFile(InFilename, CompatibleGuid, NewFilename, sizeof(NewFilename)))
                appThrowCoreError("FileNotFound", {InFilename});
            char PackageName[PACKAGE_PATH_SIZE];
            PackageNameOfFile(InFilename, PackageName, sizeof(PackageName));
            UPackage* Pkg = FindOrCreatePackage(nullptr, PackageName);
            if (InOuter)
            {
                // Package stays InOuter here, so the file is read into InOuter even when its name
                // belongs to another package; Pkg serves only for the comparison.
                if (InOuter != Pkg)
                {
                    GLog->Logf("New File, Existing Package (%s, %s)", QualifiedNameOf(InOuter), QualifiedNameOf(Pkg));
                    DetachLoaders(InOuter, 0, 1);
                }
            }
            else
            {
                if (!Pkg)
                    appThrowCoreError("FilenameToPackage", {InFilename});
                Package = Pkg;
                // The package named by the file may already have a reader. That one is then
                // reused, and the file just found is not opened.
                Result = FindLoaderOf(Pkg);
            }
        }
        else if (!Result)
        {
            if (!InOuter)
                appThrowCoreError("PackageResolveFailed", {});
            if (!appFindPackageFile(InOuter->GetName(), CompatibleGuid, NewFilename, sizeof(NewFilename)))
            {
                // Null without an error: the package exists only as compiled-in code, and
                // LoadObject goes on to search memory for the object.
                if ((LoadFlags & LOAD_AllowCompiledIn) && IsBoundToCompiledIn(InOuter))
                    return nullptr;
                appThrowCoreError("PackageNotFound", {InOuter->GetName()});
            }
        }
        if (Sandbox && !Sandbox->HasPackage(Package))
            appThrowCoreError("Sandbox", {Package->GetName()});
        if (!Result)
            Result = ULinkerLoad::OpenReader(Package, NewFilename, LoadFlags);
        // A reused reader never went through the file search with this GUID, so the match is
        // tested here for both cases.
        if (CompatibleGuid && !(Result->Summary.Guid == *CompatibleGuid))
            appThrowCoreError("PackageVersion", {Package->GetName()});
    }
    catch (const char* Error)
    {
        FCaughtText Text(Error);
        const char* Subject = InFilename ? InFilename : InOuter ? InOuter->GetName() : "NULL";
        // With LOAD_Throw this throws the original text on, not the "FailedLoad" message, so
        // LoadPackage and LoadObject can put their own wording around it.
        ReportLoadFailure(LoadFlags, *Text, LocalizeError("FailedLoad", "Core"), {Subject, *Text});
    }
    return Result;
}

// A null InOuter selects every reader. With DetachExportsOnly the readers stay open and only their
// exports are let go; otherwise each selected reader is destroyed and deleted.
void UObject::DetachLoaders(UObject* InOuter, UBOOL DetachExportsOnly, UBOOL ForceLazyLoad)
{
    // Counting down keeps the indices still to be visited valid if the current entry leaves the
    // array in the body.
    for (int32_t i = GObjLoaders.Num() - 1; i >= 0; i--)
    {
        auto* Linker = Cast<ULinkerLoad>(GObjLoaders(i));
        if (!Linker)
            appErrorf("Cast of %s to %s failed", GObjLoaders(i) ? GObjLoaders(i)->GetQualifiedName() : "NULL",
                      "LinkerLoad");
        if (InOuter && Linker->LinkerRoot != InOuter)
            continue;
        if (DetachExportsOnly)
        {
            for (int32_t j = 0; j < Linker->ExportMap.Num(); j++)
            {
                UObject* Object = Linker->ExportMap(j)._Object;
                if (Object && !(Object->GetClass()->ClassFlags & CLASS_NoLinkerCheck))
                    Linker->DetachExport(j);
            }
            continue;
        }
        if (ForceLazyLoad)
        {
            for (int32_t j = 0; j < Linker->LazyLoaders.Num(); j++)
            {
                FLazyLoader* Lazy = Linker->LazyLoaders(j);
                // Load must come before the two resets, which take away the source it would read
                // from. Afterwards the lazy data no longer refers to an archive that could go with
                // the reader deleted below.
                Lazy->Load();
                Lazy->SavedArchive = nullptr;
                Lazy->SavedPosition = 0;
            }
            Linker->LazyLoaders.Empty();
        }
        Linker->RouteDestroy();
        delete Linker;
    }
}
