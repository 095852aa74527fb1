/*
 * Sets up the process-wide state the targets run on and gives them the means to feed, name and
 * clean up after an input. The start functions build on one another, devices and allocator first,
 * then names and objects, then the network's log settings, and each of the first two does its work
 * once however often it is called. File traffic goes through a single file manager that compares
 * each path with one served from memory and one whose writes are dropped, and passes the rest to
 * the disk. Objects made for an input reuse one generated name, so comparing table counts before
 * and after shows whether a collection is due.
 */
#include "FuzzSupport.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "CoreGlobals.h"
#include "FConfigCacheIni.h"
#include "FFileManagerStd.h"
#include "FMallocAnsi.h"
#include "Object/VoObjPrivate.h"
#include "VoClass.h"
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
    // Empty because Serialize has already aborted by the time an error has been reported.
    void HandleError() override {}
};

// A reader over bytes in memory that fails as the standard reader does: reading past the end
// sets the error and logs it, seeking outside the file is an assertion.
class FMemoryFileReader : public FArchive
{
public:
    FMemoryFileReader(const uint8_t* InData, int32_t InSize, FOutputDevice* InErrorDevice)
        : Data(InData), Size(InSize), ErrorDevice(InErrorDevice)
    {
        Loading = 1;
        Persistent = 1;
    }

    void Serialize(void* V, int32_t Length) override
    {
        // With 10 bytes, Pos at 8 and a Length of 4, two bytes are copied, Pos becomes 10 and the
        // log reads 10+2/10. The rest of the caller's buffer keeps what it held.
        const int32_t Available = std::min(Length, Size - Pos);
        if (Available > 0)
        {
            std::memcpy(V, Data + Pos, Available);
            Pos += Available;
        }
        if (Available < Length)
        {
            Error = 1;
            ErrorDevice->Logf("ReadFile beyond EOF %i+%i/%i", Pos, Length - std::max(Available, 0), Size);
        }
    }

    void Seek(int32_t InPos) override
    {
        // Seeking to exactly Size is allowed, as the end is a valid position. The check keeps Pos
        // within 0 to Size, which Serialize relies on when it subtracts.
        if (InPos < 0 || InPos > Size)
            appErrorf("Seek outside the file: %i/%i", InPos, Size);
        Pos = InPos;
    }

    int32_t Tell() override { return Pos; }
    int32_t TotalSize() override { return Size; }

private:
    const uint8_t* Data;
    int32_t Size;
    FOutputDevice* ErrorDevice;
    int32_t Pos = 0;
};

// A writer that takes every byte and keeps none.
class FDiscardingFileWriter : public FArchive
{
public:
    FDiscardingFileWriter()
    {
        Saving = 1;
        Persistent = 1;
    }

    // The count still grows, so Tell answers as if the bytes had been written.
    void Serialize(void*, int32_t Length) override { Pos += Length; }
    int32_t Tell() override { return Pos; }

private:
    int32_t Pos = 0;
};

// The standard file manager, except for the one file served from memory and the one file
// whose writes are dropped.
class FFuzzFileManager : public FFileManagerStd
{
public:
    void Serve(std::string InPath, const uint8_t* InData, size_t InSize)
    {
        Path = std::move(InPath);
        Data = InData;
        // Archive positions are 32-bit, so a larger input is cut to INT32_MAX bytes.
        Size = static_cast<int32_t>(std::min<size_t>(InSize, INT32_MAX));
    }

    void Sink(std::string InPath) { SinkPath = std::move(InPath); }

    FArchive* CreateFileWriter(const char* Filename, uint32_t WriteFlags, FOutputDevice* Error) override
    {
        if (SinkPath == Filename)
            return new FDiscardingFileWriter;
        return FFileManagerStd::CreateFileWriter(Filename, WriteFlags, Error);
    }

    FArchive* CreateFileReader(const char* Filename, uint32_t ReadFlags, FOutputDevice* Error) override
    {
        // The match is on the exact text of the path, so another spelling of the same file goes to
        // the disk. Each open gets its own reader starting at 0, and a reader already open keeps
        // the bytes it was made with when Serve is called again.
        if (Path == Filename)
            return new FMemoryFileReader(Data, Size, Error);
        return FFileManagerStd::CreateFileReader(Filename, ReadFlags, Error);
    }

    int32_t FileSize(const char* Filename) override
    {
        return Path == Filename ? Size : FFileManagerStd::FileSize(Filename);
    }

private:
    std::string Path;
    std::string SinkPath;
    const uint8_t* Data = nullptr;
    int32_t Size = 0;
};

int32_t CountLiveObjects()
{
    int32_t Count = 0;
    // Num includes emptied slots, so only the non-null entries count as live.
    for (int32_t i = 0; i < GObjObjects.Num(); i++)
        Count += GObjObjects(i) != nullptr;
    return Count;
}

int32_t CountLiveNames()
{
    int32_t Count = 0;
    for (int32_t i = 0; i < FName::GetMaxNames(); i++)
        Count += FName::GetEntry(i) != nullptr;
    return Count;
}

FFuzzFileManager& FuzzFileManager()
{
    static FFuzzFileManager FileManager;
    return FileManager;
}
}

void StartFuzzCore()
{
    static bool Started = false;
    if (Started)
        return;
    Started = true;
    // The allocator and devices are static because the globals keep pointers to them for the rest
    // of the process.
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
    // The allocator and GError must be in place before the names and objects below are made.
    StartFuzzCore();
    GFileManager = &FuzzFileManager();
    // The name table comes before registration and construction, which both need names.
    FName::StaticInit();
    GObjInitialized = 1;
    GObjNoRegister = 1;
    UObject::RegisterPending();
    // Made with no outer and before the other objects, since it serves as their outer. Rooting it
    // keeps it through the collections run between inputs.
    GTransientPackage = static_cast<UPackage*>(
        UObject::ConstructObject(UPackage::StaticClass(), nullptr, NAME_Transient, 0, nullptr, GError));
    UObject::AddRootObject(GTransientPackage);
    static FConfigCacheIni Config;
    // The scratch folder is newly made, so neither ini file exists and the configuration starts
    // empty.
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

void StartFuzzNetwork()
{
    StartFuzzObjects();
    // Setting flags on a name needs the name table, hence the call to StartFuzzObjects first.
    FName(NAME_DevNet).SetFlags(RF_Suppress);
    FName(NAME_DevNetTraffic).SetFlags(RF_Suppress);
}

const std::string& FuzzScratchFolder()
{
    static const std::string Folder = [] {
        // Static because mkdtemp writes the final name into this array and the exit handler reads
        // it again.
        static char Template[] = "/tmp/tarvex-fuzz-XXXXXX";
        const char* Made = mkdtemp(Template);
        if (!Made)
        {
            std::perror("mkdtemp");
            std::abort();
        }
        // A run that ends normally (every replay in ctest) takes its scratch files with it. The
        // folder's name outlives this string, and the removal runs after the ini cache, made
        // later, has written its files there.
        std::atexit([] { std::filesystem::remove_all(Template); });
        return std::string(Made);
    }();
    return Folder;
}

std::string ServeFuzzFile(const char* Name, const uint8_t* Data, size_t Size)
{
    std::string Path = FuzzScratchFolder() + "/" + Name;
    FuzzFileManager().Serve(Path, Data, Size);
    return Path;
}

std::string ServeFuzzPath(const char* Path, const uint8_t* Data, size_t Size)
{
    FuzzFileManager().Serve(Path, Data, Size);
    return Path;
}

std::string SinkFuzzFile(const char* Name)
{
    std::string Path = FuzzScratchFolder() + "/" + Name;
    FuzzFileManager().Sink(Path);
    return Path;
}

void RestartGeneratedNames(UClass* Class)
{
    Class->ClassUnique = 0;
}

void KeepName(const UObject* Object)
{
    // RF_Native is the flag CollectIfAny passes to the collector as the one to keep, so a name
    // marked here stays in the table.
    Object->GetFName().SetFlags(RF_Native);
}

UObject* MakeRootedObject(UClass* Class, UObject* Outer, const char* Name)
{
    UObject* Made = UObject::ConstructObject(Class, Outer ? Outer : UObject::GetTransientPackage(), FName(Name), 0,
                                             nullptr, GError);
    UObject::AddRootObject(Made);
    return Made;
}

UObject* ConstructForInput(UClass* Class, UObject* Outer)
{
    // The restart has to come before the construction, because the empty FName below asks for a
    // generated name and that draws on the counter.
    RestartGeneratedNames(Class);
    UObject* Made = UObject::ConstructObject(Class, Outer, FName(), 0, nullptr, GError);
    KeepName(Made);
    return Made;
}

// Construct this before the input runs, as whatever exists at this point counts as the baseline.
FFuzzLeftovers::FFuzzLeftovers() : Objects(CountLiveObjects()), Names(CountLiveNames())
{
}

void FFuzzLeftovers::CollectIfAny() const
{
    // Either table growing is enough: with 900 objects before and 901 after, it collects even if
    // the names are unchanged. Equal or lower counts skip the collection.
    if (CountLiveObjects() > Objects || CountLiveNames() > Names)
        UObject::GarbageCollect(RF_Native);
}
