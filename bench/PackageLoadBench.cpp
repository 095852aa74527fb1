// Loading a package of 20000 exports (11 MB), and one of as many exports with long strings
// (101 MB), against reading the same file into memory in this process.
//
// The packages are written once by the python3 package tool (tests/tools/vopackage.py, found
// through TARVEX_TOOLS or beside the source tree) into a folder under /tmp. Each export is
// an object of a class held in memory with an int and a string (500 characters in the small
// package, 5000 in the large one); a load makes every object, reads its tagged values and
// post-loads it. The objects and the reader are thrown away between iterations, outside the
// timing.
// After the Google Benchmarks, main compares CPU time against CPU time, five rounds each in
// turn: the load's user and system time against that of read() of the whole file into a new
// buffer in this process (the peer: what a load cannot do without). A cat process that copies
// the small file to /dev/null is a second line only: starting the process is most of its time.
// A last line shows how the load grows with the file: the large package's time per byte over
// the small one's.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>
#include <string>

#include "BenchSupport.h"
#include "CoreGlobals.h"
#include "FFileManagerStd.h"
#include "FMallocWindows.h"
#include "Object/VoObjPrivate.h"
#include "VoLinker.h"
#include "VoPackage.h"
#include "VoProp.h"
#include "VoSystemClass.h"

namespace
{
constexpr int32_t EXPORT_COUNT = 20000;
const std::filesystem::path Folder = "/tmp/PackageLoadBench";

// A package of the benchmark: its name and the length of every export's string.
struct FBenchPackage
{
    const char* Name;
    int32_t TextLength;
};
constexpr FBenchPackage SmallPackage{"BenchLevel", 500};
constexpr FBenchPackage LargePackage{"BenchLongLevel", 5000};

std::filesystem::path PathOf(const FBenchPackage& Package)
{
    return Folder / (std::string(Package.Name) + ".u");
}

FFileManagerStd FileManager;

// The object system with a client's and server's flags and a system object that searches the
// package folder.
void StartObjectSystem()
{
    StartCompiledInObjects();
    GFileManager = &FileManager;
    GIsClient = 1;
    GIsServer = 1;
    GSys = static_cast<USystem*>(
        UObject::ConstructObject(USystem::StaticClass(), GTransientPackage, NAME_None, 0, nullptr, GError));
    GSys->Paths.AddItem(FString((Folder.string() + "/*.u").c_str()));
}

template<class T> T* AddProperty(UClass* Class, const char* Name)
{
    auto* Property = static_cast<T*>(UObject::ConstructObject(T::StaticClass(), Class, FName(Name), 0, nullptr, GError));
    UField** Tail = &Class->Children;
    while (*Tail)
        Tail = &(*Tail)->Next;
    *Tail = Property;
    return Property;
}

// BenchThing of package Bench: what every export of the package is.
void MakeClass()
{
    UPackage* Bench = UObject::FindOrCreatePackage(nullptr, "Bench");
    auto* Class = static_cast<UClass*>(
        UObject::ConstructObject(UClass::StaticClass(), Bench, FName("BenchThing"), RF_Native | RF_Public | RF_NeverSaved,
                                 nullptr, GError));
    Class->SuperField = UObject::StaticClass();
    Class->ClassConstructor = UObject::ClassConstructor;
    Class->FriendlyName = Class->GetFName();
    AddProperty<UIntProperty>(Class, "Health");
    AddProperty<UStrProperty>(Class, "Text");
    FArchive Plain;
    Class->Link(Plain, 1);
    Class->Defaults.AddZeroed(Class->PropertiesSize);
}

std::string ToolsFolder()
{
    const char* Tools = std::getenv("TARVEX_TOOLS");
    return Tools ? Tools : (std::filesystem::path(__FILE__).parent_path().parent_path() / "tests/tools").string();
}

// Writes the package File from its description, unless it is there already. The package is
// written under a name of this process and renamed into place, so that a run started beside
// this one never loads a half-written file.
void Generate(const std::string& Description, const char* File)
{
    const std::filesystem::path Target = Folder / File;
    if (std::filesystem::exists(Target))
        return;
    const std::string Own = std::string(File) + "." + std::to_string(getpid());
    const std::filesystem::path Spec = Folder / (Own + ".json");
    const std::filesystem::path Written = Folder / Own;
    std::ofstream(Spec) << Description;
    const std::string Command = "python3 \"" + ToolsFolder() + "/vopackage.py\" generate \"" + Spec.string() + "\" \""
                                + Written.string() + "\"";
    if (std::system(Command.c_str()) != 0)
        std::abort();
    std::filesystem::remove(Spec);
    std::filesystem::rename(Written, Target);
}

void WritePackage(const FBenchPackage& Package)
{
    if (std::filesystem::exists(PathOf(Package)))
        return;
    std::string Exports;
    const std::string Text(size_t(Package.TextLength), 'x');
    for (int32_t i = 0; i < EXPORT_COUNT; i++)
    {
        Exports += (i ? ", " : "") + std::string(R"({"class": -4, "name": "Thing)") + std::to_string(i)
                   + R"(", "flags": 458756, "properties": [{"name": "Health", "type": "int", "value": )"
                   + std::to_string(i) + R"(}, {"name": "Text", "type": "str", "value": ")" + Text + "\"}]}";
    }
    Generate(R"({"version": 73, "names": ["None"],
        "imports": [{"class_package": "Core", "class_name": "Package", "outer": 0, "name": "Core"},
                    {"class_package": "Core", "class_name": "Class", "outer": -1, "name": "Package"},
                    {"class_package": "Core", "class_name": "Package", "outer": 0, "name": "Bench"},
                    {"class_package": "Core", "class_name": "Class", "outer": -3, "name": "BenchThing"}],
        "exports": [)" + Exports + "]}",
             PathOf(Package).filename().c_str());
}

// Drops the file's pages from the page cache and reads it back once, so that every run reads
// pages just read in. How fast read() copies a file depends on the pages that hold it: on the
// development machine, a virtual one, a file written a day before read at a third of the speed
// of the same file written afresh or dropped and read back, for both sides alike, which
// flattered the ratio (the same load measured 2.7 times read() on the old file, 4.6 on the
// fresh one).
void RefreshPageCache(const std::filesystem::path& Path)
{
    const int File = open(Path.c_str(), O_RDONLY);
    if (File < 0)
        std::abort();
    fdatasync(File);
    posix_fadvise(File, 0, 0, POSIX_FADV_DONTNEED);
    std::vector<char> Block(1 << 20);
    while (read(File, Block.data(), Block.size()) > 0)
    {
    }
    close(File);
}

void WritePackages()
{
    std::filesystem::create_directories(Folder);
    const std::string Empty = R"({"version": 73, "names": ["None"]})";
    Generate(Empty, "Core.u");
    Generate(Empty, "Bench.u");
    WritePackage(SmallPackage);
    WritePackage(LargePackage);
    RefreshPageCache(PathOf(SmallPackage));
    RefreshPageCache(PathOf(LargePackage));
}

// Destroys the loaded level's objects and every reader.
void Unload(UObject* Level)
{
    UObject::DetachLoaders(nullptr, 0, 0);
    std::vector<UObject*> Loaded;
    for (FObjectIterator It; It; ++It)
    {
        if (It->GetOuter() == Level)
            Loaded.push_back(*It);
    }
    for (UObject* Object : Loaded)
        Object->RouteDestroy();
    for (UObject* Object : Loaded)
        delete Object;
}

void BM_LoadPackage(benchmark::State& State, FBenchPackage Package)
{
    const int64_t Bytes = static_cast<int64_t>(std::filesystem::file_size(PathOf(Package)));
    for (auto _ : State)
    {
        UObject* Level = UObject::LoadPackage(nullptr, Package.Name, LOAD_None);
        if (!Level)
            State.SkipWithError("the package did not load");
        State.PauseTiming();
        Unload(Level);
        State.ResumeTiming();
    }
    State.SetBytesProcessed(State.iterations() * Bytes);
    State.counters["exports"] = EXPORT_COUNT;
}
BENCHMARK_CAPTURE(BM_LoadPackage, 11MB, SmallPackage)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadPackage, 101MB, LargePackage)->Unit(benchmark::kMillisecond);

// The whole file read into Buffer, which holds as many bytes; false when it could not be read.
// The buffer is made once, outside the timing: a load too finds its pages kept from the one
// before (the allocator keeps them), so neither side pays for faulting memory in.
bool ReadWholeFile(const std::filesystem::path& Path, std::vector<char>& Buffer)
{
    const int File = open(Path.c_str(), O_RDONLY);
    if (File < 0)
        return false;
    size_t Done = 0;
    while (Done < Buffer.size())
    {
        const ssize_t Read = read(File, Buffer.data() + Done, Buffer.size() - Done);
        if (Read <= 0)
            break;
        Done += size_t(Read);
    }
    close(File);
    benchmark::DoNotOptimize(Buffer.data());
    return Done == Buffer.size();
}

std::vector<char> BufferFor(const FBenchPackage& Package)
{
    return std::vector<char>(std::filesystem::file_size(PathOf(Package)), 1);
}

void BM_ReadPackageFile(benchmark::State& State, FBenchPackage Package)
{
    std::vector<char> Buffer = BufferFor(Package);
    for (auto _ : State)
    {
        if (!ReadWholeFile(PathOf(Package), Buffer))
            State.SkipWithError("the file did not read");
    }
    State.SetBytesProcessed(State.iterations() * int64_t(Buffer.size()));
}
BENCHMARK_CAPTURE(BM_ReadPackageFile, 11MB, SmallPackage)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadPackageFile, 101MB, LargePackage)->Unit(benchmark::kMillisecond);

// User and system seconds of this process, or of its waited-for children.
double RusageSeconds(int Who)
{
    rusage Usage{};
    getrusage(Who, &Usage);
    return static_cast<double>(Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec)
           + static_cast<double>(Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec) * 1e-6;
}

// The CPU seconds of one cat of the small package's file into /dev/null; -1 when it failed.
double CatSeconds()
{
    const std::string File = PathOf(SmallPackage).string();
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
    char* const Arguments[] = {const_cast<char*>("cat"), const_cast<char*>(File.c_str()), nullptr};
    const double Before = RusageSeconds(RUSAGE_CHILDREN);
    pid_t Child = 0;
    int Status = -1;
    const bool Ran = posix_spawnp(&Child, "cat", &Actions, nullptr, Arguments, environ) == 0
                     && waitpid(Child, &Status, 0) == Child && WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
    posix_spawn_file_actions_destroy(&Actions);
    return Ran ? RusageSeconds(RUSAGE_CHILDREN) - Before : -1.0;
}

// The CPU seconds of one read of the package's file into Buffer; -1 when it failed.
double ReadSeconds(const FBenchPackage& Package, std::vector<char>& Buffer)
{
    const double Before = RusageSeconds(RUSAGE_SELF);
    const bool Read = ReadWholeFile(PathOf(Package), Buffer);
    const double Seconds = RusageSeconds(RUSAGE_SELF) - Before;
    return Read ? Seconds : -1.0;
}

// The CPU seconds of one load of the package; the unload is not counted.
double LoadSeconds(const FBenchPackage& Package)
{
    const double Before = RusageSeconds(RUSAGE_SELF);
    UObject* Level = UObject::LoadPackage(nullptr, Package.Name, LOAD_None);
    const double Seconds = RusageSeconds(RUSAGE_SELF) - Before;
    if (!Level)
        std::abort();
    Unload(Level);
    return Seconds;
}

void CompareWithPeers()
{
    auto LoadSmall = [] { return LoadSeconds(SmallPackage); };
    auto LoadLarge = [] { return LoadSeconds(LargePackage); };
    std::vector<char> SmallBuffer = BufferFor(SmallPackage);
    std::vector<char> LargeBuffer = BufferFor(LargePackage);
    CompareInTurn("package load 11 MB", LoadSmall, "read()", [&] { return ReadSeconds(SmallPackage, SmallBuffer); },
                  1e3, "ms");
    CompareInTurn("package load 101 MB", LoadLarge, "read()", [&] { return ReadSeconds(LargePackage, LargeBuffer); },
                  1e3, "ms");
    CompareInTurn("package load 11 MB", LoadSmall, "cat (with its process start)", CatSeconds, 1e3, "ms");
    // Per byte, so that a load linear in bytes reads as a ratio of 1.
    const double SmallBytes = double(std::filesystem::file_size(PathOf(SmallPackage)));
    const double LargeBytes = double(std::filesystem::file_size(PathOf(LargePackage)));
    CompareInTurn("package load per byte, 101 MB", [&] { return LoadLarge() / LargeBytes; }, "11 MB",
                  [&] { return LoadSmall() / SmallBytes; }, 1e9, "ns");
}
} // namespace

int main(int argc, char** argv)
{
    static FMallocWindows Malloc;
    Malloc.Init();
    GMalloc = &Malloc;
    StartObjectSystem();
    MakeClass();
    WritePackages();
    RunRegisteredBenchmarks(argc, argv);
    CompareWithPeers();
    return 0;
}
