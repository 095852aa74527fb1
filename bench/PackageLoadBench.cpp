// Loading a package of 20000 exports (about 10 MB), against reading the same file with cat.
//
// The package is written once by the python3 package tool (tests/tools/vopackage.py, found
// through TARVEX_TOOLS or beside the source tree) into a folder under /tmp. Each export is
// an object of a class held in memory with an int and a 500-character string; a load makes
// every object, reads its tagged values and post-loads it. The objects and the reader are
// thrown away between iterations, outside the timing.
// After the Google Benchmarks, main compares both CPU time against CPU time, five rounds
// each: the load's user and system time in this process against that of a cat process
// (started directly, without a shell) that copies the file to /dev/null.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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
constexpr int32_t TEXT_LENGTH = 500;
const std::filesystem::path Folder = "/tmp/PackageLoadBench";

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

void Generate(const std::string& Description, const char* File)
{
    const std::filesystem::path Spec = Folder / (std::string(File) + ".json");
    std::ofstream(Spec) << Description;
    const std::string Command = "python3 \"" + ToolsFolder() + "/vopackage.py\" generate \"" + Spec.string() + "\" \""
                                + (Folder / File).string() + "\"";
    if (std::system(Command.c_str()) != 0)
        std::abort();
}

void WritePackages()
{
    std::filesystem::create_directories(Folder);
    const std::string Empty = R"({"version": 73, "names": ["None"]})";
    Generate(Empty, "Core.u");
    Generate(Empty, "Bench.u");
    if (std::filesystem::exists(Folder / "BenchLevel.u"))
        return;
    std::string Exports;
    const std::string Text(TEXT_LENGTH, 'x');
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
             "BenchLevel.u");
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

void BM_LoadPackage(benchmark::State& State)
{
    const int64_t Bytes = static_cast<int64_t>(std::filesystem::file_size(Folder / "BenchLevel.u"));
    for (auto _ : State)
    {
        UObject* Level = UObject::LoadPackage(nullptr, "BenchLevel", LOAD_None);
        if (!Level)
            State.SkipWithError("the package did not load");
        State.PauseTiming();
        Unload(Level);
        State.ResumeTiming();
    }
    State.SetBytesProcessed(State.iterations() * Bytes);
    State.counters["exports"] = EXPORT_COUNT;
}
BENCHMARK(BM_LoadPackage)->Unit(benchmark::kMillisecond);

void BM_CatPackageFile(benchmark::State& State)
{
    const std::string Command = "cat \"" + (Folder / "BenchLevel.u").string() + "\" > /dev/null";
    const int64_t Bytes = static_cast<int64_t>(std::filesystem::file_size(Folder / "BenchLevel.u"));
    for (auto _ : State)
    {
        if (std::system(Command.c_str()) != 0)
            State.SkipWithError("cat failed");
    }
    State.SetBytesProcessed(State.iterations() * Bytes);
}
BENCHMARK(BM_CatPackageFile)->Unit(benchmark::kMillisecond);

// User and system seconds of this process, or of its waited-for children.
double RusageSeconds(int Who)
{
    rusage Usage{};
    getrusage(Who, &Usage);
    return static_cast<double>(Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec)
           + static_cast<double>(Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec) * 1e-6;
}

// The CPU seconds of one cat of the package file into /dev/null; -1 when it failed.
double CatSeconds()
{
    const std::string File = (Folder / "BenchLevel.u").string();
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

// The CPU seconds of one load of the package; the unload is not counted.
double LoadSeconds()
{
    const double Before = RusageSeconds(RUSAGE_SELF);
    UObject* Level = UObject::LoadPackage(nullptr, "BenchLevel", LOAD_None);
    const double Seconds = RusageSeconds(RUSAGE_SELF) - Before;
    if (!Level)
        std::abort();
    Unload(Level);
    return Seconds;
}

void CompareWithCat()
{
    CompareInTurn("package load", LoadSeconds, "cat", CatSeconds, 1e3, "ms");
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
    CompareWithCat();
    return 0;
}
