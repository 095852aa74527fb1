#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "CoreGlobals.h"
#include "FConfigCacheIni.h"
#include "FFileManagerStd.h"
#include "FMallocAnsi.h"
#include "Object/VoObjPrivate.h"
#include "VoPackage.h"
#include "VoSystemClass.h"

namespace
{
class FSilentDevice : public FOutputDevice
{
public:
    void Serialize(const char*, FName) override {}
};

// With TARVEX_FUZZ_LOG set the log goes to standard error: why an input failed to load.
class FErrorStreamDevice : public FOutputDevice
{
public:
    void Serialize(const char* V, FName) override { std::fprintf(stderr, "%s\n", V); }
};

// A fatal error ends the run as a crash, with its text, so the fuzzer keeps the input.
class FCrashingErrorDevice : public FOutputDeviceError
{
public:
    void Serialize(const char* V, FName) override
    {
        std::fprintf(stderr, "Fatal error on fuzz input: %s\n", V);
        std::abort();
    }
    void HandleError() override {}
};
}

void StartFuzzCore()
{
    static bool Started = false;
    if (Started)
        return;
    Started = true;
    static FMallocAnsi Malloc;
    Malloc.Init();
    GMalloc = &Malloc;
    static FSilentDevice Silent;
    static FErrorStreamDevice ErrorStream;
    static FCrashingErrorDevice Crashing;
    GLog = std::getenv("TARVEX_FUZZ_LOG") ? static_cast<FOutputDevice*>(&ErrorStream) : &Silent;
    GNull = &Silent;
    GError = &Crashing;
}

void StartFuzzObjects()
{
    static bool Started = false;
    if (Started)
        return;
    Started = true;
    StartFuzzCore();
    static FFileManagerStd FileManager;
    GFileManager = &FileManager;
    FName::StaticInit();
    GObjInitialized = 1;
    GObjNoRegister = 1;
    UObject::RegisterPending();
    GTransientPackage = static_cast<UPackage*>(
        UObject::ConstructObject(UPackage::StaticClass(), nullptr, NAME_Transient, 0, nullptr, GError));
    UObject::AddRootObject(GTransientPackage);
    static FConfigCacheIni Config;
    Config.Init((FuzzScratchFolder() + "/System.ini").c_str(), (FuzzScratchFolder() + "/User.ini").c_str());
    GConfig = &Config;
    GIsClient = 1;
    GIsServer = 1;
    GIsEditor = 0;
    GIsStarted = 1;
    GSys = static_cast<USystem*>(UObject::ConstructObject(USystem::StaticClass(), GTransientPackage,
                                                           FName("FuzzSystem"), 0, nullptr, GError));
    UObject::AddRootObject(GSys);
    GSys->Paths.AddItem(FString((FuzzScratchFolder() + "/*.u").c_str()));
}

const std::string& FuzzScratchFolder()
{
    static const std::string Folder = [] {
        char Template[] = "/tmp/tarvex-fuzz-XXXXXX";
        const char* Made = mkdtemp(Template);
        if (!Made)
        {
            std::perror("mkdtemp");
            std::abort();
        }
        return std::string(Made);
    }();
    return Folder;
}

std::string WriteFuzzFile(const char* Name, const uint8_t* Data, size_t Size)
{
    const std::string Path = FuzzScratchFolder() + "/" + Name;
    std::ofstream(Path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(Data), Size);
    return Path;
}
