// The package targets' shared loading (PackageLoadSupport.h).
#include "PackageLoadSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>

#include "CoreGlobals.h"
#include "FuzzSupport.h"
#include "Object/VoObjPrivate.h"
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

// Core and Engine: the packages every input imports.
UObject* GKeptPackages[2] = {};

bool IsKept(const UObject* Package)
{
    return std::find(std::begin(GKeptPackages), std::end(GKeptPackages), Package) != std::end(GKeptPackages);
}
}

// Core and Engine from the package path, kept with their readers for every input: a game never
// lets them go, and without them every import would read Engine's classes afresh, a load many
// times the cost of a small package's own.
void LoadImportedPackages()
{
    GSys->Paths.AddItem(FString((ImportedPackagesFolder() / "*.u").string().c_str()));
    const char* Names[] = {"Core", "Engine"};
    for (size_t i = 0; i < std::size(Names); i++)
    {
        UObject* Package = UObject::LoadPackage(nullptr, Names[i], LOAD_NoWarnDevice);
        if (!Package)
        {
            std::fprintf(stderr, "The fixture package %s did not load\n", Names[i]);
            std::exit(2);
        }
        UObject::AddRootObject(Package);
        GKeptPackages[i] = Package;
    }
}

// The readers an input opened: the file's own, and those of whatever else it imported. A
// replay lets Core's and Engine's go as well, as this target did when its regression inputs
// were found: their next import then reads Engine's compiled-in classes afresh within the
// damaged load, as a game meets a package not loaded yet (Fire), and the inputs that broke
// that reading keep failing on it where its mend is undone.
void LetGoOfInputReaders()
{
    if (GFuzzReplaying)
    {
        UObject::DetachLoaders(nullptr, 0, 1);
        return;
    }
    for (int32_t i = GObjLoaders.Num() - 1; i >= 0; i--)
    {
        UObject* Root = UObject::GetLoader(i)->LinkerRoot;
        if (!IsKept(Root))
            UObject::DetachLoaders(Root, 0, 1);
    }
}

// An object of each concrete class the package brings, as the game makes them once loaded;
// a class that lives only within other objects is left to them.
void ConstructObjectsOfClasses(UObject* Package, void (*Visit)(UObject* Made))
{
    UObject* Transient = UObject::GetTransientPackage();
    for (TObjectIterator<UClass> It; It; ++It)
    {
        UClass* Class = *It;
        if (Class->GetOuter() == Package && !(Class->ClassFlags & CLASS_Abstract) &&
            !(Class->GetFlags() & RF_NeedLoad) && Transient->IsA(Class->ClassWithin))
        {
            // What the object system refuses to make (a class a damaged load left without its
            // layout) is logged, as script's new and the game's spawn report it, not fatal.
            UObject* Made = UObject::ConstructObject(Class, Transient, NAME_None, 0, nullptr, GLog);
            if (Visit && Made)
                Visit(Made);
        }
    }
}
