// The fixture of the configuration and localisation tests: a fresh folder, the standard
// file manager, and a log that keeps its lines, all put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "FConfigCacheIni.h"
#include "FFileManagerStd.h"
#include "FileTestSupport.h"

class FConfigTestBase : public testing::Test
{
protected:
    void SetUp() override
    {
        Devices = std::make_unique<FKeptGlobalDevices>();
        SavedFileManager = GFileManager;
        GFileManager = &FileManager;
    }

    // The cache writes its changed files when destroyed: that happens while the test's file
    // manager and folder are still in place.
    void TearDown() override
    {
        if (GConfig == Cache.get())
            GConfig = nullptr;
        Cache.reset();
        GFileManager = SavedFileManager;
        Devices.reset();
    }

    // Opens a configuration cache over the folder's "Main.ini" and "User.ini"; with AsGConfig
    // it serves as the program's own.
    void OpenConfigCache(bool AsGConfig)
    {
        Cache = std::make_unique<FConfigCacheIni>();
        Cache->Init(PathOf("Main.ini").c_str(), PathOf("User.ini").c_str());
        if (AsGConfig)
            GConfig = Cache.get();
    }

    std::string PathOf(std::string_view Name) const { return Folder / Name; }

    FKeepingDevice& Log() { return Devices->Log; }
    int32_t LogCount(EName Event) { return static_cast<int32_t>(std::ranges::count(Log().Events, Event)); }

    FFileTestFolder Folder;
    FFileManagerStd FileManager;
    std::unique_ptr<FConfigCacheIni> Cache;

private:
    std::unique_ptr<FKeptGlobalDevices> Devices;
    FFileManager* SavedFileManager = nullptr;
};

// A configuration cache over "Main.ini" and "User.ini" in a fresh folder, serving as GConfig
// through the standard file manager, for tests that bring up their own object system. The
// folder is the current one meanwhile, so relative names (per-object files, templates,
// localisation files) are found there. The cache goes first when the scope ends, so it
// writes its changed files into the folder; then the file manager and folder are put back.
class FConfigFolderScope
{
public:
    FConfigFolderScope()
    {
        std::filesystem::current_path(Folder.Path());
        GFileManager = &FileManager;
        Cache = std::make_unique<FConfigCacheIni>();
        Cache->Init("Main.ini", "User.ini");
        GConfig = Cache.get();
    }

    ~FConfigFolderScope()
    {
        GConfig = nullptr;
        Cache.reset();
        GFileManager = SavedFileManager;
        std::filesystem::current_path(SavedDirectory);
    }

    FConfigFolderScope(const FConfigFolderScope&) = delete;
    FConfigFolderScope& operator=(const FConfigFolderScope&) = delete;

    FFileTestFolder Folder;

private:
    FFileManagerStd FileManager;
    FFileManager* SavedFileManager = GFileManager;
    std::filesystem::path SavedDirectory = std::filesystem::current_path();
    std::unique_ptr<FConfigCacheIni> Cache;
};
