// Packages: a file loaded whole with LoadPackage, its readers let go, then a garbage
// collection. A damaged package must be a load error (or load), never a crash, a hang or a
// fatal error, and must leave nothing behind that the collector cannot walk. The package is
// read from the input's bytes in memory: a file would cost more than the load itself.
#include "FuzzSupport.h"

#include "CoreGlobals.h"
#include "VoLinker.h"
#include "VoObjBas.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzObjects();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    ServeFuzzFile("Fuzzed.u", Data, Size);
    UObject::LoadPackage(nullptr, "Fuzzed", LOAD_NoWarnDevice);
    UObject::DetachLoaders(nullptr, 0, 1);
    UObject::GarbageCollect(RF_Native);
    return 0;
}
