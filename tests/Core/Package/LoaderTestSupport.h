// What the package reader and loader tests share: a folder of package files that the
// independent python3 package tool writes (from its named fixtures or from a description),
// the file manager and search path that find them, a client and server run with the
// built-in texts of localised messages, and classes of the test package that packages can
// import. The tool starts slowly, so each fixture is made once per test program.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "CoreGlobals.h"
#include "FConfigCacheIni.h"
#include "FFileManagerStd.h"
#include "Object/VoObjPrivate.h"
#include "PropertyTestSupport.h"
#include "VoLinker.h"
#include "VoSystemClass.h"

// The tool's fixtures that the tests load.
inline constexpr const char* UsedFixtures[] = {
    "minimal73", "sample61", "sample63", "sample67", "sample73", "heritage67-empty", "bad-tag", "bad-name-count",
    "bad-import-count", "bad-export-count", "bad-table-offset", "bad-name-length", "long-name", "bad-name-index",
    "bad-class-index", "bad-outer-index", "outer-cycle", "serial-offset-beyond", "serial-size-beyond", "bad-tag-size",
    "bad-tag-name", "unterminated-tags", "truncated"};

class FLoaderTest : public FPropertyTest
{
protected:
    void SetUp() override
    {
        FPropertyTest::SetUp();
        GFileManager = &FileManager;
        GSys = static_cast<USystem*>(Make(USystem::StaticClass(), "LoaderSystem"));
        GSys->Paths.AddItem(FString((Folder / "*.u").c_str()));
        GIsClient = 1;
        GIsServer = 1;
        GIsEditor = 0;
        Cache.Init((Folder / "Main.ini").c_str(), (Folder / "User.ini").c_str());
        GConfig = &Cache;
        GIsStarted = 1;
        if (!GObjPackageRemap)
        {
            GObjPackageRemap = new TMap<FName, FName>;
            GObjPackageRemap->Add(NAME_TarvexI, NAME_TarvexShare);
            OwnsRemap = true;
        }
    }

    void TearDown() override
    {
        GObjBeginLoadCount = 0;
        GObjLoaded.Empty();
        CloseReaders();
        for (UClass* Class : Imported)
            Class->ClearFlags(RF_Native);
        if (OwnsRemap)
        {
            delete GObjPackageRemap;
            GObjPackageRemap = nullptr;
        }
        GSys->Paths.Empty();
        GSys = SavedSys;
        GFileManager = SavedFileManager;
        GIsClient = SavedClient;
        GIsServer = SavedServer;
        GIsEditor = SavedEditor;
        GIsStarted = SavedStarted;
        GConfig = SavedConfig;
        FPropertyTest::TearDown();
    }

    // The command line that runs the package tool with Arguments.
    static std::string PackageToolCommand(const std::string& Arguments)
    {
        const char* Tools = std::getenv("TARVEX_TOOLS");
        EXPECT_NE(Tools, nullptr) << "TARVEX_TOOLS names the folder of the test tools";
        return "python3 \"" + std::string(Tools ? Tools : ".") + "/vopackage.py\" " + Arguments;
    }

    // The working folder's fixture folder for the tool as it is now.
    static std::filesystem::path FixtureFolder()
    {
        const char* Tools = std::getenv("TARVEX_TOOLS");
        std::filesystem::file_time_type Newest{};
        std::error_code Error;
        for (const auto& Entry : std::filesystem::recursive_directory_iterator(Tools ? Tools : ".", Error))
            Newest = std::max(Newest, Entry.last_write_time(Error));
        const std::filesystem::path Result =
            std::filesystem::current_path() / ("PackageFixtures-" + std::to_string(Newest.time_since_epoch().count()));
        std::filesystem::create_directories(Result, Error);
        return Result;
    }

    // Runs the package tool with Arguments; the tool's output.
    static std::string RunPackageTool(const std::string& Arguments)
    {
        return RunTool(PackageToolCommand(Arguments) + " 2>&1");
    }

    // A named fixture of the tool as File in the folder; the file's path. Fixtures are kept
    // for the tool's version in the working folder, shared by the test processes: the first
    // that misses one makes every missing fixture, side by side, each renamed into place.
    std::string Fixture(const char* Name, const char* File)
    {
        const std::filesystem::path Kept = FixtureFolder() / (std::string(Name) + ".u");
        if (!std::filesystem::exists(Kept))
        {
            std::string Commands;
            for (const char* Each : UsedFixtures)
            {
                const std::string Target = FixtureFolder() / Each;
                const std::string Part = Target + "." + std::to_string(getpid());
                Commands += "(" + PackageToolCommand(std::string("fixture ") + Each + " \"" + Part + "\"") + " && mv \""
                            + Part + "\" \"" + Target + ".u\") & ";
            }
            RunTool(Commands + "wait");
        }
        EXPECT_TRUE(std::filesystem::exists(Kept)) << RunPackageTool(std::string("fixture ") + Name + " /dev/null");
        const std::string Path = Folder / File;
        std::filesystem::copy_file(Kept, Path, std::filesystem::copy_options::overwrite_existing);
        return Path;
    }

    // The package that the JSON description gives, as File in the folder; the file's path.
    // Packages are kept by their description like the fixtures.
    std::string Generate(const std::string& Description, const char* File)
    {
        const std::string Kept = FixtureFolder() / (std::to_string(std::hash<std::string>()(Description)) + ".u");
        if (!std::filesystem::exists(Kept))
        {
            const std::string Spec = Folder / (std::string(File) + ".json");
            WriteFileBytes(Spec, Description);
            const std::string Part = Kept + "." + std::to_string(getpid());
            const std::string Output = RunPackageTool("generate \"" + Spec + "\" \"" + Part + "\"");
            std::error_code Error;
            std::filesystem::rename(Part, Kept, Error);
            EXPECT_TRUE(std::filesystem::exists(Kept)) << Output;
        }
        const std::string Path = Folder / File;
        std::filesystem::copy_file(Kept, Path, std::filesystem::copy_options::overwrite_existing);
        return Path;
    }

    // Closes every reader. A stress build's fixtures root the readers they hold; a closed
    // reader is deleted, so it leaves the roots first.
    static void CloseReaders(UBOOL ForceLazyLoad = 0)
    {
        for (int32_t i = 0; i < GObjLoaders.Num(); i++)
            UObject::RemoveRootObject(GObjLoaders(i));
        UObject::DetachLoaders(nullptr, 0, ForceLazyLoad);
    }

    // The open reader of the package, or null.
    static ULinkerLoad* ReaderOf(UObject* Package)
    {
        for (int32_t i = 0; i < GObjLoaders.Num(); i++)
        {
            if (UObject::GetLoader(i)->LinkerRoot == Package)
                return UObject::GetLoader(i);
        }
        return nullptr;
    }

    // An empty package file for a package whose objects live in memory.
    void EmptyPackage(const char* PackageName)
    {
        Generate(R"({"version": 73, "names": ["None"]})", (std::string(PackageName) + ".u").c_str());
    }

    // A class of the test package that imports resolve to in memory (public, compiled-in).
    UClass* ImportableClass(const char* Name, FClassConstructor Constructor, int32_t NativeSize)
    {
        UClass* Class = MakeClass(Name, Constructor, NativeSize);
        Class->SetFlags(RF_Native | RF_Public | RF_NeverSaved);
        Imported.push_back(Class);
        return Class;
    }

    // Links a class whose properties were added, and gives it zeroed defaults.
    void Finish(UClass* Class)
    {
        const int32_t NativeSize = Class->PropertiesSize;
        Link(Class);
        Class->PropertiesSize = std::max(Class->PropertiesSize, NativeSize);
        Class->Defaults.Empty();
        Class->Defaults.AddZeroed(Class->PropertiesSize);
    }

    // The text of the load error that Call throws, or "".
    template<class TCall> static std::string ThrownBy(TCall Call)
    {
        try
        {
            Call();
        }
        catch (const char* Error)
        {
            return Error;
        }
        return "";
    }

    bool Logged(const std::string& Text) const
    {
        for (const std::string& Line : Log.Texts)
        {
            if (Line.find(Text) != std::string::npos)
                return true;
        }
        return false;
    }

    FFileTestFolder Folder;
    FFileManagerStd FileManager;
    FConfigCacheIni Cache;

private:
    FFileManager* SavedFileManager = GFileManager;
    USystem* SavedSys = GSys;
    UBOOL SavedClient = GIsClient;
    UBOOL SavedServer = GIsServer;
    UBOOL SavedEditor = GIsEditor;
    UBOOL SavedStarted = GIsStarted;
    FConfigCache* SavedConfig = GConfig;
    bool OwnsRemap = false;
    std::vector<UClass*> Imported;
};
