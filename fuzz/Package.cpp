// Packages: a file loaded whole with LoadPackage as a server's download is, with the packages a
// real load imports (Core.u and Engine.u, written by the fixture tool) loaded from the package
// path and kept with their readers, as a running game keeps them; an object of each concrete
// class the file brings is then constructed and the readers of the file (and of any other
// package it brought in) let go. A damaged package must be a load error (or load), never a
// crash, a hang or a fatal error, and must leave nothing behind that the collector cannot walk.
// The package is read from the input's bytes in memory: a file would cost more than the load
// itself. TARVEX_FUZZ_PACKAGES names the folder of the imported packages. Fire's natives are
// linked and Fire is not kept: an input that imports it (a seed does) has Fire's compiled-in
// classes read within its own load, as a game meets a package not loaded yet.
//
// One collection walks all of Core and Engine, four times the cost of a small package's load,
// so the garbage is collected in turn, as a game collects it when it changes maps: each input
// of a batch is its own package (Fuzzed, Fuzzed1, ...), so that no load meets the objects an
// earlier one left, and the batch's inputs are kept while its collection runs. A replay
// collects after every input and lets every reader go, as when the regression inputs were
// found.
#include "FuzzSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>

#include "CoreGlobals.h"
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

bool IsKept(const UObject* Package)
{
    return std::find(std::begin(GKeptPackages), std::end(GKeptPackages), Package) != std::end(GKeptPackages);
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
    LetGoOfInputReaders(); // so that a replay's first input meets what its others meet
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const int32_t InBatch = UncollectedInputCount();
    const std::string Name = InBatch ? "Fuzzed" + std::to_string(InBatch) : "Fuzzed";
    ServeFuzzFile((Name + ".u").c_str(), Data, Size);
    if (UObject* Package = UObject::LoadPackage(nullptr, Name.c_str(), LOAD_NoWarnDevice))
        ConstructObjectsOfClasses(Package);
    LetGoOfInputReaders();
    CollectGarbageInTurn(Data, Size);
    return 0;
}
