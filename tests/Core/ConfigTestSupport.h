// The fixture of the configuration and localisation tests: a fresh folder, the standard
// file manager, and a log that keeps its lines, all put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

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

    void TearDown() override
    {
        GFileManager = SavedFileManager;
        Devices.reset();
    }

    std::string PathOf(std::string_view Name) const { return Folder / Name; }

    FKeepingDevice& Log() { return Devices->Log; }
    int32_t LogCount(EName Event) { return static_cast<int32_t>(std::ranges::count(Log().Events, Event)); }

    FFileTestFolder Folder;
    FFileManagerStd FileManager;

private:
    std::unique_ptr<FKeptGlobalDevices> Devices;
    FFileManager* SavedFileManager = nullptr;
};
