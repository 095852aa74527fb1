// The fixture of the configuration and localisation tests: a fresh folder, the standard
// file manager, and a log that keeps its lines, all put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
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
