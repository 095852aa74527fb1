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
#include "PackageLoadSupport.h"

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
