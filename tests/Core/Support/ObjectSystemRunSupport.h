// Whole runs of the object system, from InitObjectSubsystem to ExitObjectSubsystem.
//
// The object system starts once per process and its shutdown destroys the compiled-in
// objects for good, so such a run cannot share the test program's process with the other
// tests. RunInFreshProcess re-executes the test program with only the current test (the
// death-test machinery) and runs the body there; the child ends with code 0 when every
// expectation held, and writes the failed ones to stderr, which the parent shows.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "ConfigTestSupport.h"
#include "CoreGlobals.h"
#include "FConfigCacheIni.h"
#include "FFileManagerStd.h"
#include "ObjectTestSupport.h"
#include "VoCmdLine.h"

inline void ExitWithTestResult()
{
    const testing::TestResult* Result = testing::UnitTest::GetInstance()->current_test_info()->result();
    for (int i = 0; i < Result->total_part_count(); i++)
    {
        const testing::TestPartResult& Part = Result->GetTestPartResult(i);
        if (Part.failed())
            std::fprintf(stderr, "%s:%d: %s\n", Part.file_name() ? Part.file_name() : "?", Part.line_number(),
                         Part.summary());
    }
    std::fflush(stderr);
    std::_Exit(Result->Failed() ? 1 : 0);
}

inline void RunInFreshProcess(const std::function<void()>& Body)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Body();
            ExitWithTestResult();
        },
        testing::ExitedWithCode(0), "");
}

// What Core start-up gives the object system: devices that keep what they get (the error
// device throws its text), the standard file manager, the name table, a configuration cache over "Main.ini" in a fresh
// folder, and the command line.
class FObjectSystemRun
{
public:
    explicit FObjectSystemRun(const std::string& MainIni = "", const char* CmdLine = "Tarvex")
    {
        GLog = &Log;
        GNull = &Null;
        GError = &Error;
        GFileManager = &FileManager;
        appStoreCmdLine(CmdLine);
        FName::StaticInit();
        WriteFileBytes(Folder / "Main.ini", MainIni);
        Cache = std::make_unique<FConfigCacheIni>();
        Cache->Init((Folder / "Main.ini").c_str(), (Folder / "User.ini").c_str());
        GConfig = Cache.get();
    }

    bool Logged(const std::string& Line) const
    {
        return std::find(Log.Texts.begin(), Log.Texts.end(), Line) != Log.Texts.end();
    }

    FKeepingDevice Log;
    FKeepingDevice Null;
    FThrowingErrorDevice Error;
    FFileTestFolder Folder;
    FFileManagerStd FileManager;
    std::unique_ptr<FConfigCacheIni> Cache;
};
