// Packages: a file loaded whole with LoadPackage as a server's download is, with the packages a
// real load imports (Core.u and Engine.u, written by the fixture tool) loaded from the package
// path and kept; an object of each concrete class the file brings is then constructed, its
// readers let go and the garbage collected. A damaged package must be a load error (or load),
// never a crash, a hang or a fatal error, and must leave nothing behind that the collector
// cannot walk. The package is read from the input's bytes in memory: a file would cost more
// than the load itself. TARVEX_FUZZ_PACKAGES names the folder of the imported packages.
#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "CoreGlobals.h"
#include "VoClass.h"
#include "VoLinker.h"
#include "VoObjBas.h"
#include "VoPackage.h"
#include "VoSystemClass.h"

namespace
{
// The folder of the imported packages, or the end of the run naming what is missing.
std::filesystem::path ImportedPackagesFolder()
{
    const char* Folder = std::getenv("TARVEX_FUZZ_PACKAGES");
    if (!Folder || !std::filesystem::exists(std::filesystem::path(Folder) / "Core.u"))
    {
        std::fprintf(stderr, "Set TARVEX_FUZZ_PACKAGES to the folder of the fixture packages (Core.u, Engine.u): "
                             "build the FixturePackages target of the test build\n");
        std::exit(2);
    }
    return Folder;
}

// Core and Engine from the package path, kept for every input.
void LoadImportedPackages()
{
    GSys->Paths.AddItem(FString((ImportedPackagesFolder() / "*.u").string().c_str()));
    for (const char* Name : {"Core", "Engine"})
    {
        UObject* Package = UObject::LoadPackage(nullptr, Name, LOAD_NoWarnDevice);
        if (!Package)
        {
            std::fprintf(stderr, "The fixture package %s did not load\n", Name);
            std::exit(2);
        }
        UObject::AddRootObject(Package);
    }
    UObject::DetachLoaders(nullptr, 0, 1);
}

// An object of each concrete class the package brings, as the game makes them once loaded;
// a class that lives only within other objects is left to them.
void ConstructObjectsOfClasses(UObject* Package)
{
    UObject* Transient = UObject::GetTransientPackage();
    for (TObjectIterator<UClass> It; It; ++It)
    {
        UClass* Class = *It;
        if (Class->GetOuter() == Package && !(Class->ClassFlags & CLASS_Abstract) &&
            !(Class->GetFlags() & RF_NeedLoad) && Transient->IsA(Class->ClassWithin))
            UObject::ConstructObject(Class, Transient, NAME_None, 0, nullptr, GError);
    }
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzObjects();
    LoadImportedPackages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    ServeFuzzFile("Fuzzed.u", Data, Size);
    if (UObject* Package = UObject::LoadPackage(nullptr, "Fuzzed", LOAD_NoWarnDevice))
        ConstructObjectsOfClasses(Package);
    UObject::DetachLoaders(nullptr, 0, 1);
    UObject::GarbageCollect(RF_Native);
    return 0;
}
