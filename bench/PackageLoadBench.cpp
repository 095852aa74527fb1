// Loading a package of 20000 exports (11 MB), and one of as many exports with long strings
// (101 MB), against reading the same file into memory in this process; and a series of
// packages of one shape, 2,000, 20,000 and 200,000 exports, for how the load grows.
//
// The packages are written once by the python3 package tool (tests/tools/vopackage.py, found
// through TARVEX_TOOLS or in the source tree the benchmark was built from) into a folder under
// /tmp. Each export is an object of a class held in memory with an int and a string (500 characters
// in the small package, 5000 in the large one); a load makes every object, reads its tagged values
// and post-loads it. The objects and the reader are thrown away between iterations, outside the
// timing.
// After the Google Benchmarks, main compares CPU time against CPU time, five rounds each in
// turn: the load's user and system time against that of read() of the same file in this
// process (the peer: what a load cannot do without), given its fastest way: the faster of one
// read into a buffer of the whole file and reads of 128 KB pieces, as the load makes. Both
// sides are measured warm (the file's pages cached) and cold (the pages dropped before each
// side's round): dropping them slows read() far more than the load, so each condition is
// printed with its own ratio rather than one of them standing for the load. A cat process
// that copies the small file to /dev/null is a line of its own: starting the process is most
// of its time. The last lines show how the load grows: the large package's time per byte over
// the small one's (different shapes: longer strings), and the series' time per export at
// 20,000 and 200,000 exports over that at 2,000 (one shape), warm, each beside the floor that
// the object hash sets (HashFloorSeconds): the load looks every export up before it makes it.
// A line after them gives the small package's load with and without its bytecode verification.
// Each package's load is also printed beside the floor of the work that the package format
// and the steps of a load fix (PackageLoadFloor.h), warm and cold: read() alone leaves out
// the objects, their names and their values, which no load can do without. Then, for where
// the time goes, per export and warm: each step of the load (the tables, the objects made,
// the values read with the post-loads) beside the floor's, and each of the floor's steps
// beside read() of the whole file.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>
#include <string>

#include "BenchSupport.h"
#include "CoreGlobals.h"
#include "FFileManagerStd.h"
#include "FMallocWindows.h"
#include "Object/VoObjPrivate.h"
#include "PackageLoadFloor.h"
#include "Script/VoBytecodeVerify.h"
#include "VoLinker.h"
#include "VoPackage.h"
#include "VoProp.h"
#include "VoSystemClass.h"

namespace
{
const std::filesystem::path Folder = "/tmp/PackageLoadBench";

// A package of the benchmark: its name, its export count and the length of every export's
// string.
struct FBenchPackage
{
    const char* Name;
    int32_t ExportCount;
    int32_t TextLength;
};
constexpr FBenchPackage SmallPackage{"BenchLevel", 20000, 500};
constexpr FBenchPackage LargePackage{"BenchLongLevel", 20000, 5000};
// The series of one shape; the small package is its middle.
constexpr FBenchPackage SeriesPackages[] = {{"BenchLevel2k", 2000, 500}, SmallPackage, {"BenchLevel200k", 200000, 500}};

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

UClass* FindBenchClass()
{
    return static_cast<UClass*>(
        UObject::FindObject(UClass::StaticClass(), UObject::FindOrCreatePackage(nullptr, "Bench"), "BenchThing"));
}

std::string ToolsFolder()
{
    const char* Tools = std::getenv("TARVEX_TOOLS");
    return Tools ? Tools : TARVEX_PACKAGE_TOOLS;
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
    for (int32_t i = 0; i < Package.ExportCount; i++)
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

// Drops the file's pages from the page cache.
void DropPages(const std::filesystem::path& Path)
{
    const int File = open(Path.c_str(), O_RDONLY);
    if (File < 0)
        std::abort();
    fdatasync(File);
    posix_fadvise(File, 0, 0, POSIX_FADV_DONTNEED);
    close(File);
}

// Drops the file's pages from the page cache and reads it back once, so that every run reads
// pages just read in. How fast read() copies a file depends on the pages that hold it: on the
// development machine, a virtual one, a file written a day before read at a third of the speed
// of the same file written afresh or dropped and read back, for both sides alike, which
// flattered the ratio (the same load measured 2.7 times read() on the old file, 4.6 on the
// fresh one).
void RefreshPageCache(const std::filesystem::path& Path)
{
    DropPages(Path);
    const int File = open(Path.c_str(), O_RDONLY);
    if (File < 0)
        std::abort();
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
    WritePackage(LargePackage);
    RefreshPageCache(PathOf(LargePackage));
    for (const FBenchPackage& Package : SeriesPackages)
    {
        WritePackage(Package);
        RefreshPageCache(PathOf(Package));
    }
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
    State.counters["exports"] = Package.ExportCount;
}
BENCHMARK_CAPTURE(BM_LoadPackage, 11MB, SmallPackage)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadPackage, 101MB, LargePackage)->Unit(benchmark::kMillisecond);

// The size of the pieces the load reads its file in.
constexpr size_t LOAD_PIECE_BYTES = 128 * 1024;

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

// The file read in 128 KB pieces into one piece-sized buffer, as the load reads it.
bool ReadFileInPieces(const std::filesystem::path& Path, std::vector<char>& Piece)
{
    const int File = open(Path.c_str(), O_RDONLY);
    if (File < 0)
        return false;
    ssize_t Read = 0;
    uintmax_t Done = 0;
    while ((Read = read(File, Piece.data(), Piece.size())) > 0)
    {
        benchmark::DoNotOptimize(Piece.data());
        Done += uintmax_t(Read);
    }
    close(File);
    return Read == 0 && Done == std::filesystem::file_size(Path);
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

// Whether each side's round starts with the file's pages dropped from the page cache.
enum class EPages
{
    Warm,
    Cold
};

// The CPU seconds of one read of the package's file by Read; -1 when it failed.
template<class TRead> double ReadSeconds(const FBenchPackage& Package, EPages Pages, TRead Read)
{
    if (Pages == EPages::Cold)
        DropPages(PathOf(Package));
    const double Before = RusageSeconds(RUSAGE_SELF);
    const bool Done = Read(PathOf(Package));
    const double Seconds = RusageSeconds(RUSAGE_SELF) - Before;
    return Done ? Seconds : -1.0;
}

// The peer's round: the faster of read() into a buffer of the whole file and read() of 128 KB
// pieces, each measured on its own (both with the pages dropped first when cold).
class FFastestRead
{
public:
    explicit FFastestRead(const FBenchPackage& InPackage)
        : Package(InPackage), Whole(std::filesystem::file_size(PathOf(InPackage)), 1), Piece(LOAD_PIECE_BYTES, 1)
    {
    }

    double operator()(EPages Pages)
    {
        const double OneBuffer =
            ReadSeconds(Package, Pages, [&](const std::filesystem::path& Path) { return ReadWholeFile(Path, Whole); });
        const double Pieces =
            ReadSeconds(Package, Pages, [&](const std::filesystem::path& Path) { return ReadFileInPieces(Path, Piece); });
        return OneBuffer < 0.0 || Pieces < 0.0 ? -1.0 : std::min(OneBuffer, Pieces);
    }

private:
    const FBenchPackage& Package;
    std::vector<char> Whole;
    std::vector<char> Piece;
};

// The CPU seconds of one load of the package; the unload is not counted.
double LoadSeconds(const FBenchPackage& Package, EPages Pages = EPages::Warm)
{
    if (Pages == EPages::Cold)
        DropPages(PathOf(Package));
    const double Before = RusageSeconds(RUSAGE_SELF);
    UObject* Level = UObject::LoadPackage(nullptr, Package.Name, LOAD_None);
    const double Seconds = RusageSeconds(RUSAGE_SELF) - Before;
    if (!Level)
        std::abort();
    Unload(Level);
    return Seconds;
}

// The load of Package against the peer's fastest read, warm, then cold; then against the
// floor of the format's and the load's own work (PackageLoadFloor.h), warm, then cold.
void CompareWithRead(const FBenchPackage& Package, const char* Size)
{
    FFastestRead Read(Package);
    const std::string Peer = "read() (the faster of one buffer and 128 KB pieces)";
    const auto What = [&](EPages Pages) {
        return std::string("package load ") + Size + (Pages == EPages::Warm ? ", warm" : ", cold");
    };
    for (const EPages Pages : {EPages::Warm, EPages::Cold})
    {
        CompareInTurn(What(Pages).c_str(), [&] { return LoadSeconds(Package, Pages); }, Peer.c_str(),
                      [&] { return Read(Pages); }, 1e3, "ms");
    }
    // The floor walks to the entries and bins that a load of the package leaves.
    LoadSeconds(Package);
    FPackageLoadFloor Floor(PathOf(Package), FindBenchClass(), UObject::FindOrCreatePackage(nullptr, Package.Name));
    const auto FloorSeconds = [&](EPages Pages) {
        if (Pages == EPages::Cold)
            DropPages(PathOf(Package));
        return Floor.Seconds();
    };
    for (const EPages Pages : {EPages::Warm, EPages::Cold})
    {
        CompareInTurn(What(Pages).c_str(), [&] { return LoadSeconds(Package, Pages); },
                      "floor, the format's and the load's own work", [&] { return FloorSeconds(Pages); }, 1e3, "ms");
    }
    // A last read leaves the pages cached for what follows.
    RefreshPageCache(PathOf(Package));
}

// The CPU seconds of a load's steps, each as LoadPackage takes it: the reader opened (the
// summary and the tables read, the imports verified); every export made; the bracket ended
// (every object read, its bytecode verified, every object post-loaded).
struct FLoadSteps
{
    double Tables = 0.0;
    double Make = 0.0;
    double Finish = 0.0;
};

// One load of the package, step by step; the unload is not counted.
FLoadSteps LoadSteps(const FBenchPackage& Package)
{
    FLoadSteps Spent;
    ULinkerLoad* Linker = nullptr;
    UObject::BeginLoad();
    Spent.Tables = CpuSecondsOf(
        [&] { Linker = UObject::OpenPackageLinker(nullptr, Package.Name, LOAD_Throw, nullptr, nullptr); });
    Spent.Make = CpuSecondsOf([&] { Linker->LoadAllExports(); });
    Spent.Finish = CpuSecondsOf([] { UObject::EndLoad(); });
    Unload(Linker->LinkerRoot);
    return Spent;
}

// What Of gives of each round.
template<class TRound, class TOf> std::vector<double> EachRound(const std::vector<TRound>& Rounds, TOf Of)
{
    std::vector<double> Seconds;
    for (const TRound& Round : Rounds)
        Seconds.push_back(Of(Round));
    return Seconds;
}

// Where a load's time goes, warm, per export: each of the load's steps beside the floor's
// (its values read beside the floor's values read and post-loaded), then each of the floor's
// steps beside read() of the whole file, so that a step's cost reads as so many read()s.
// COMPARISON_ROUNDS rounds, the load, the floor and the read in turn.
void CompareSteps(const FBenchPackage& Package, const char* Size)
{
    using FFloorSteps = FPackageLoadFloor::FSteps;
    LoadSeconds(Package);
    FPackageLoadFloor Floor(PathOf(Package), FindBenchClass(), UObject::FindOrCreatePackage(nullptr, Package.Name));
    FFastestRead Read(Package);
    std::vector<FLoadSteps> Loads;
    std::vector<FFloorSteps> Floors;
    std::vector<double> Reads;
    StayOnThisProcessor();
    for (int32_t i = 0; i < COMPARISON_ROUNDS; i++)
    {
        Loads.push_back(LoadSteps(Package));
        Floors.push_back(Floor.Steps());
        Reads.push_back(Read(EPages::Warm));
    }
    const double PerExport = 1e9 / Package.ExportCount;
    const auto Print = [&](const std::string& What, const std::vector<double>& Ours, const char* Other,
                           const std::vector<double>& Theirs) {
        PrintComparison((What + ", " + Size + ", warm").c_str(), SpreadOf(Ours), Other, SpreadOf(Theirs), PerExport,
                        "ns an export");
    };
    const char* FloorPeer = "floor";
    Print("package load step, the tables", EachRound(Loads, [](const FLoadSteps& L) { return L.Tables; }), FloorPeer,
          EachRound(Floors, [](const FFloorSteps& F) { return F.Tables; }));
    Print("package load step, the objects made", EachRound(Loads, [](const FLoadSteps& L) { return L.Make; }),
          FloorPeer, EachRound(Floors, [](const FFloorSteps& F) { return F.Make; }));
    Print("package load step, the values read and post-loaded",
          EachRound(Loads, [](const FLoadSteps& L) { return L.Finish; }), FloorPeer,
          EachRound(Floors, [](const FFloorSteps& F) { return F.Read + F.PostLoad; }));
    const char* ReadPeer = "read() of the whole file";
    Print("floor step, the tables", EachRound(Floors, [](const FFloorSteps& F) { return F.Tables; }), ReadPeer, Reads);
    Print("floor step, the objects made", EachRound(Floors, [](const FFloorSteps& F) { return F.Make; }), ReadPeer,
          Reads);
    Print("floor step, the values read", EachRound(Floors, [](const FFloorSteps& F) { return F.Read; }), ReadPeer,
          Reads);
    Print("floor step, the post-loads", EachRound(Floors, [](const FFloorSteps& F) { return F.PostLoad; }), ReadPeer,
          Reads);
}

// An object as the object hash sees it: its name and outer, the next in its bin, and the rest
// of the object, which a walk of a bin steps over.
struct FHashedObject
{
    int32_t Name;
    int32_t Outer;
    FHashedObject* Next;
    uint8_t Rest[sizeof(UObject) - 16];
};

// The floor that the object hash sets, not a peer: chained bins, new objects at the head, and
// a look-up of every new object's name and outer before it is made, which walks the whole of
// its bin. The hash doubles when it holds half as many objects as bins and keeps its bins when
// they go, so a load after the first meets it grown to hold them: the floor's table has the
// bins the hash has with Count objects. Count objects of one outer in objects of their own
// size, looked up and hashed as a load does.
double HashFloorSeconds(int32_t Count)
{
    constexpr int32_t Outer = 7;
    int32_t SplitBits = 0;
    while ((OBJECT_HASH_BINS << SplitBits) / 2 < Count)
        SplitBits++;
    std::vector<FHashedObject*> Bin(size_t(OBJECT_HASH_BINS) << SplitBits, nullptr);
    std::vector<std::unique_ptr<FHashedObject>> Objects(static_cast<size_t>(Count));
    for (auto& Object : Objects)
        Object = std::make_unique<FHashedObject>();
    return CpuSecondsOf([&] {
        for (int32_t i = 0; i < Count; i++)
        {
            const int32_t Name = 1000 + i;
            // The multiplicative hash stands for the hash of the name's text.
            FHashedObject*& Head = Bin[FObjectHash::BinOf(uint32_t(Name) * 0x9E3779B1u, Outer, SplitBits)];
            for (FHashedObject* Known = Head; Known; Known = Known->Next)
                if (Known->Name == Name && Known->Outer == Outer)
                    std::abort();
            FHashedObject& Made = *Objects[size_t(i)];
            Made.Name = Name;
            Made.Outer = Outer;
            Made.Next = Head;
            Head = &Made;
        }
    });
}

void CompareWithPeers()
{
    CompareWithRead(SmallPackage, "11 MB");
    CompareWithRead(LargePackage, "101 MB");
    CompareSteps(SmallPackage, "11 MB");
    CompareSteps(LargePackage, "101 MB");
    CompareInTurn("package load 11 MB", [] { return LoadSeconds(SmallPackage); }, "cat (with its process start)",
                  CatSeconds, 1e3, "ms");
    // Per byte and per export, so that a load linear in either reads as a ratio of 1.
    const auto PerByte = [](const FBenchPackage& Package) {
        return LoadSeconds(Package) / double(std::filesystem::file_size(PathOf(Package)));
    };
    CompareInTurn("package load per byte, 101 MB", [&] { return PerByte(LargePackage); }, "11 MB",
                  [&] { return PerByte(SmallPackage); }, 1e9, "ns");
    const FBenchPackage& First = SeriesPackages[0];
    const auto PerExport = [](const FBenchPackage& Package) { return LoadSeconds(Package) / Package.ExportCount; };
    for (const FBenchPackage& Package : SeriesPackages)
    {
        if (&Package == &First)
            continue;
        const std::string What = "package load per export, " + std::to_string(Package.ExportCount) + " exports";
        const std::string Other = std::to_string(First.ExportCount) + " exports";
        CompareInTurn(What.c_str(), [&] { return PerExport(Package); }, Other.c_str(), [&] { return PerExport(First); },
                      1e9, "ns");
        const std::string Floor = "object hash floor per export, " + std::to_string(Package.ExportCount) + " exports";
        CompareInTurn(Floor.c_str(), [&] { return HashFloorSeconds(Package.ExportCount) / Package.ExportCount; },
                      Other.c_str(), [&] { return HashFloorSeconds(First.ExportCount) / First.ExportCount; }, 1e9, "ns");
    }
}
} // namespace

// The small package's load with its bytecode verification and without it: the verifier's
// time over every object the load read, measured on its own after a load, is taken off the
// load's. Five rounds, the fastest of each.
void CompareVerification()
{
    double Load = 1e9, Verify = 1e9;
    for (int32_t Round = 0; Round < 5; Round++)
    {
        Load = std::min(Load, LoadSeconds(SmallPackage));
        UObject* Level = UObject::LoadPackage(nullptr, SmallPackage.Name, LOAD_None);
        TArray<UObject*> Read;
        for (FObjectIterator It; It; ++It)
        {
            if (It->GetOuter() == Level)
                Read.AddItem(*It);
        }
        const double Before = RusageSeconds(RUSAGE_SELF);
        VerifyLoadedBytecode(Read);
        Verify = std::min(Verify, RusageSeconds(RUSAGE_SELF) - Before);
        Unload(Level);
    }
    std::printf("Load of 11MB with bytecode verification %.1f ms, without %.1f ms (verification %.2f%%)\n",
                Load * 1e3, (Load - Verify) * 1e3, 100.0 * Verify / Load);
}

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
    CompareVerification();
    return 0;
}
