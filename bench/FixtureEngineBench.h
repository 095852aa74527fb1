// The start of a benchmark over the fixture game's Engine package: the object system with the
// fixture's packages on its path, the engine's memory stacks, Engine loaded and its event
// names registered. The packages come from the fixture folder a test build writes (target
// FixturePackages): the one the build names (TARVEX_FIXTURE_DIR), or the one the environment
// variable of that name gives.
#pragma once

#include <cstdlib>
#include <string>

#include "BenchSupport.h"
#include "CoreGlobals.h"
#include "FFileManagerStd.h"
#include "FMallocAnsi.h"
#include "VoEngine.h"
#include "VoEngineEvents.h"
#include "VoMem.h"
#include "VoSystemClass.h"

inline void StartFixtureEngine()
{
    static FMallocAnsi Malloc;
    static FFileManagerStd FileManager;
    constexpr int32_t MEM_CHUNK = 65536;
    StartObjectBench(Malloc);
    GFileManager = &FileManager;
    GIsClient = 1;
    GIsServer = 1;
    GIsScriptable = 1;
    GMem.Init(MEM_CHUNK);
    GEngineMem.Init(MEM_CHUNK);
    GSys = static_cast<USystem*>(
        UObject::ConstructObject(USystem::StaticClass(), GTransientPackage, NAME_None, 0, nullptr, GError));
    const char* Fixture = std::getenv("TARVEX_FIXTURE_DIR");
    const std::string Packages = std::string(Fixture ? Fixture : TARVEX_FIXTURE_DIR) + "/Game/System/*.u";
    GSys->Paths.AddItem(FString(Packages.c_str()));
    if (!UObject::LoadPackage(nullptr, "Engine", 0))
        appErrorf("The fixture's Engine package did not load from %s: build FixturePackages in a build with "
                  "the tests, or set TARVEX_FIXTURE_DIR to one's tests/Fixture",
                  Packages.c_str());
    RegisterEngineEventNames();
}
