#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <SDL3/SDL_hints.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "CoreGlobals.h"
#include "FFeedbackContextDialog.h"
#include "FOutputDeviceDialogError.h"
#include "FStringOutputDevice.h"
#include "Output/VoPlaceholderDevices.h"
#include "VoName.h"
#include "VoOutputDevice.h"

using testing::HasSubstr;
using testing::MatchesRegex;

namespace
{

struct FLine
{
    int32_t Event;
    std::string Text;
    bool operator==(const FLine&) const = default;
};

// Keeps every line with its category, so tests can look at what a device was given.
class FRecordingDevice : public FOutputDevice
{
public:
    void Serialize(const char* V, FName Event) override { Lines.push_back({Event.GetIndex(), V}); }
    bool Holds(const FLine& Line) const { return std::find(Lines.begin(), Lines.end(), Line) != Lines.end(); }
    std::vector<FLine> Lines;
};

// Thrown by the recording error device, as the real one unwinds to main's guarded section.
struct FRecordedError
{
};

// An error device that records and unwinds, as a test's stand-in for the real one.
class FRecordingError : public FOutputDeviceError
{
public:
    void Serialize(const char* V, FName) override
    {
        Texts.push_back(V);
        throw FRecordedError{};
    }
    void HandleError() override {}
    std::vector<std::string> Texts;
};

// Every test runs against its own devices and flags and leaves the process as it found it.
class OutputDevice : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!FName::GetInitialized())
        {
            FName::StaticInit();
            OwnNameTable = true;
        }
        GLog = &Log;
        GError = &Error;
        GLogHook = nullptr;
        GIsStarted = 1;
        GIsGuarded = GIsRunning = GIsCriticalError = GIsClient = GIsEditor = GIsSlowTask = 0;
        GErrorHist[0] = 0;
        // No message box may wait for a user, whatever display the machine has.
        SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "dummy");
    }

    void TearDown() override
    {
        SDL_ResetHint(SDL_HINT_VIDEO_DRIVER);
        GIsStarted = GIsGuarded = GIsRunning = GIsCriticalError = GIsClient = GIsEditor = GIsSlowTask = 0;
        GErrorHist[0] = 0;
        GLog = SavedLog;
        GError = SavedError;
        GLogHook = SavedLogHook;
        if (OwnNameTable)
            FName::StaticExit();
    }

    FOutputDevice* SavedLog = GLog;
    FOutputDeviceError* SavedError = GError;
    FOutputDevice* SavedLogHook = GLogHook;
    bool OwnNameTable = false;
    FRecordingDevice Log;
    FRecordingError Error;
};

TEST_F(OutputDevice, SuppressedCategoryIsNeverFormatted)
{
    FName(NAME_DevNet).SetFlags(RF_Suppress);
    FRecordingDevice Device;
    // %n stores how many characters were formatted: it is written only if formatting ran.
    int32_t Formatted = -1;
    Device.Logf(NAME_DevNet, "net%n", &Formatted);
    Device.Log(NAME_DevNet, "net");
    EXPECT_EQ(Formatted, -1);
    EXPECT_TRUE(Device.Lines.empty());

    Device.Logf(NAME_DevLoad, "load%n", &Formatted);
    Device.Log(NAME_DevLoad, "load");
    EXPECT_EQ(Formatted, 4);
    EXPECT_EQ(Device.Lines, (std::vector<FLine>{{NAME_DevLoad, "load"}, {NAME_DevLoad, "load"}}));
    FName(NAME_DevNet).ClearFlags(RF_Suppress);
}

TEST_F(OutputDevice, SuppressionWaitsForTheNameTable)
{
    EXPECT_EXIT(
        {
            FName::StaticExit();
            FRecordingDevice Device;
            Device.Logf(NAME_DevNet, "early %i", 1);
            Device.Log("plain");
            std::exit(Device.Lines == std::vector<FLine>{{NAME_DevNet, "early 1"}, {NAME_Log, "plain"}} ? 0 : 2);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(OutputDevice, LogfCutsLongLinesTo4095Characters)
{
    const struct { int32_t Length, Written; } Cases[] = {{0, 0}, {4095, 4095}, {4096, 4095}, {5000, 4095}};
    for (const auto& Case : Cases)
    {
        FRecordingDevice Device;
        Device.Logf("%s", std::string(Case.Length, 'x').c_str());
        ASSERT_EQ(Device.Lines.size(), 1u);
        EXPECT_EQ(Device.Lines[0].Text, std::string(Case.Written, 'x')) << Case.Length;
        EXPECT_EQ(Device.Lines[0].Event, NAME_Log);
    }
}

TEST_F(OutputDevice, StringDeviceCollectsTextWithoutLineEnds)
{
    FStringOutputDevice Collected;
    EXPECT_EQ(Collected.Len(), 0);
    Collected.Log("first");
    Collected.Logf(NAME_Warning, " %i ", 2);
    Collected.Serialize("third", NAME_Title);
    EXPECT_STREQ(*Collected, "first 2 third");
}

TEST_F(OutputDevice, ConsoleEchoesCategoryAndTextExceptTitles)
{
    const std::string Long(2000, 'y');
    const struct { EName Event; std::string Text, Echo; } Cases[] = {
        {NAME_Warning, "hot", "Warning: hot\r\n"},
        {NAME_Title, "Tarvex", ""},
        {NAME_Log, Long, "Log: " + Long.substr(0, 1023 - 5)},
    };
    for (const auto& Case : Cases)
    {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        appGetConsoleDevice()->Serialize(Case.Text.c_str(), Case.Event);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), Case.Echo);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "each line reaches the terminal once";
    }
}

TEST_F(OutputDevice, FatalErrorInGuardedSectionUnwindsToItsCatcher)
{
    FOutputDeviceDialogError Dialog;
    GError = &Dialog;
    GIsGuarded = 1;
    int Caught = 0;
    try
    {
        GError->Logf("Disk %s failed", "C:");
    }
    catch (int Code)
    {
        Caught = Code;
    }
    EXPECT_EQ(Caught, 1);
    EXPECT_STREQ(GErrorHist, "Disk C: failed");
    EXPECT_TRUE(GIsCriticalError);
    EXPECT_EQ(Log.Lines, (std::vector<FLine>{{NAME_Critical, "appError called:"}, {NAME_Critical, "Disk C: failed"}}));

    // What main's catch does next: a dedicated server after start shows no box.
    GLogHook = &Log;
    GIsRunning = 1;
    Dialog.HandleError();
    EXPECT_FALSE(GIsGuarded);
    EXPECT_FALSE(GIsRunning);
    EXPECT_EQ(GLogHook, nullptr);
    EXPECT_EQ(Log.Lines.size(), 2u);
}

TEST_F(OutputDevice, FailedCheckInGuardedSectionUnwindsWithItsReport)
{
    FOutputDeviceDialogError Dialog;
    GError = &Dialog;
    GIsGuarded = 1;
    EXPECT_THROW(check(2 + 2 == 5), int);
    EXPECT_THAT(GErrorHist,
                MatchesRegex("Assertion failed: 2 \\+ 2 == 5 \\[File:.*OutputDeviceTest\\.cpp\\] \\[Line: [0-9]+\\]"));
}

TEST_F(OutputDevice, ErrorWhileHandlingOneIsOnlyLoggedAsReentered)
{
    FOutputDeviceDialogError Dialog;
    GError = &Dialog;
    GIsGuarded = 1;
    EXPECT_THROW(GError->Logf("first"), int);
    GIsGuarded = 1;
    EXPECT_THROW(GError->Logf("second %i", 2), int);
    EXPECT_STREQ(GErrorHist, "first");
    EXPECT_TRUE(Log.Holds({NAME_Critical, "Error reentered: second 2"}));
}

// The error's text may quote a package or a peer: standard error shows it escaped, as the log
// does, and the box its text as it is.
TEST_F(OutputDevice, HandledErrorReachesStandardErrorEscaped)
{
    FOutputDeviceDialogError Dialog;
    GError = &Dialog;
    GIsGuarded = 1;
    GIsClient = 0;
    EXPECT_THROW(GError->Logf("Can't find file 'a\x1b[2J\r\nb\xe2\x80\xae'"), int);
    testing::internal::CaptureStderr();
    Dialog.HandleError();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Critical Error At Startup: Can't find file 'a\\x1b[2J\\x0d\\x0ab\\u202e'\n");
}

// The history shown is cut at the error's own text only for a friendly error; otherwise
// whatever was added behind it up to the buffer's end stays.
TEST_F(OutputDevice, HandledErrorShowsHistoryInItsBox)
{
    const struct { EName Event; UBOOL Client, Started; const char* Box; } Cases[] = {
        {NAME_FriendlyError, 1, 1, "Message box: Critical Error At Startup: Friendly"},
        {NAME_Critical, 1, 1, "Message box: Critical Error At Startup: Critical and more"},
        {NAME_Critical, 0, 0, "Message box: Critical Error At Startup: Critical and more"},
        {NAME_Critical, 0, 1, nullptr},
    };
    for (const auto& Case : Cases)
    {
        FOutputDeviceDialogError Dialog;
        GError = &Dialog;
        GIsGuarded = 1;
        GIsCriticalError = 0;
        GIsClient = Case.Client;
        GIsStarted = Case.Started;
        Log.Lines.clear();
        const char* Text = Case.Event == NAME_FriendlyError ? "Friendly" : "Critical";
        EXPECT_THROW(GError->Serialize(Text, Case.Event), int);
        std::strcat(GErrorHist, " and more");
        Dialog.HandleError();
        const std::vector<std::string> Boxes = [&] {
            std::vector<std::string> Found;
            for (const FLine& Line : Log.Lines)
                if (Line.Event == NAME_Warning && Line.Text.starts_with("Message box: "))
                    Found.push_back(Line.Text);
            return Found;
        }();
        EXPECT_EQ(Boxes, Case.Box ? std::vector<std::string>{Case.Box} : std::vector<std::string>{}) << Text;
    }
}

TEST_F(OutputDevice, FatalErrorOutsideGuardedSectionEndsTheProcess)
{
    // The console device echoes the child's log on stdout, which the child sends to stderr,
    // where the death test looks.
    const struct { UBOOL Reentered; const char* Output; } Cases[] = {
        {0, "appError called:.*Out of luck.*appRequestExit\\(1\\)"},
        {1, "Error reentered: Out of luck.*appRequestExit\\(1\\)"},
    };
    for (const auto& Case : Cases)
    {
        EXPECT_EXIT(
            {
                dup2(STDERR_FILENO, STDOUT_FILENO);
                FOutputDeviceDialogError Dialog;
                GError = &Dialog;
                GLog = appGetConsoleDevice();
                GIsCriticalError = Case.Reentered;
                GError->Logf("Out of %s", "luck");
            },
            testing::ExitedWithCode(1), Case.Output);
    }
}

// Before start-up nothing could report or unwind a fatal error, and nothing may run on past it.
TEST_F(OutputDevice, BeforeStartUpAFatalErrorEndsTheProcessWithItsText)
{
    FErrorOutError Placeholder;
    GError = &Placeholder;
    EXPECT_EXIT(appErrorf("Out of %s", "luck"), testing::ExitedWithCode(1), "^Out of luck\n$");
    EXPECT_EXIT(GError->Logf("Written %s", "directly"), testing::ExitedWithCode(1), "^Written directly\n$");
    EXPECT_EXIT(check(1 == 2), testing::ExitedWithCode(1),
                "Assertion failed: 1 == 2 \\[File:.*OutputDeviceTest\\.cpp\\] \\[Line: [0-9]+\\]");
}

// A device that returns from a fatal error cannot make it survivable.
TEST_F(OutputDevice, FatalErrorEndsTheProcessWhenItsDeviceReturns)
{
    class FReturningError : public FOutputDeviceError
    {
    public:
        void Serialize(const char*, FName) override {}
        void HandleError() override {}
    };
    EXPECT_EXIT(
        {
            FReturningError Returning;
            GError = &Returning;
            appError("Still broken");
        },
        testing::ExitedWithCode(1), "^Still broken\n$");
}

TEST_F(OutputDevice, WithAnErrorDeviceAFailedCheckIsReported)
{
    EXPECT_THROW(check(1 == 2), FRecordedError);
    ASSERT_EQ(Error.Texts.size(), 1u);
    EXPECT_THAT(Error.Texts[0], MatchesRegex("Assertion failed: 1 == 2 \\[File:.*OutputDeviceTest\\.cpp\\] \\[Line: [0-9]+\\]"));
}

TEST_F(OutputDevice, PlaceholderAllocatorReportsEveryUse)
{
    FMallocError Placeholder;
    int Block = 0;
    const struct { std::function<void()> Call; const char* Name; } Cases[] = {
        {[&] { Placeholder.Malloc(16, "Test"); }, "appMalloc"},
        {[&] { Placeholder.Realloc(&Block, 16, "Test"); }, "appRealloc"},
        {[&] { Placeholder.Free(&Block); }, "appFree"},
        {[&] { Placeholder.DumpAllocs(); }, "appDumpAllocs"},
        {[&] { Placeholder.HeapCheck(); }, "appHeapCheck"},
        {[&] { Placeholder.Init(); }, "FMallocError::Init"},
        {[&] { Placeholder.Exit(); }, "FMallocError::Exit"},
        {[&] { Placeholder.GetCurrentUsed(); }, "FMallocError::GetCurrentUsed"},
    };
    for (const auto& Case : Cases)
    {
        Error.Texts.clear();
        EXPECT_THROW(Case.Call(), FRecordedError) << Case.Name;
        EXPECT_EQ(Error.Texts, std::vector<std::string>{std::string("Called ") + Case.Name + " before memory init"});
    }
}

TEST_F(OutputDevice, CaughtTextSurvivesANestedThrow)
{
    try
    {
        appThrowf("outer %i", 1);
    }
    catch (const char* Outer)
    {
        FCaughtText Kept(Outer);
        EXPECT_THROW(appThrowf("inner %i", 2), const char*);
        EXPECT_STREQ(*Kept, "outer 1");
        // The thrown pointer itself names the shared buffer, which the inner throw reused.
        EXPECT_STREQ(Outer, "inner 2");
    }
}

// Writers throw from their own buffers (Logf's lies in its frame): the text thrown must be a
// copy that outlives them.
TEST_F(OutputDevice, ThrowDeviceThrowsACopyOfTheText)
{
    char Line[] = "Bad file";
    try
    {
        GThrow->Serialize(Line, NAME_Log);
        FAIL();
    }
    catch (const char* Thrown)
    {
        Line[0] = 'M';
        EXPECT_STREQ(Thrown, "Bad file");
    }
}

TEST_F(OutputDevice, FeedbackLogsWarningsAndAsksOnlyAUser)
{
    FFeedbackContextDialog Feedback;
    Feedback.Serialize("careful", NAME_Log);
    Feedback.Serialize("prompt", NAME_UserPrompt);
    EXPECT_EQ(Feedback.AskYesNo("Overwrite %s?", "Save.tmp"), 0u);
    EXPECT_EQ(Log.Lines, (std::vector<FLine>{{NAME_Warning, "careful"}, {NAME_Warning, "prompt"}}));

    // A client asks in a box; where none can be shown the answer is No and the run goes on.
    GIsClient = 1;
    Log.Lines.clear();
    EXPECT_EQ(Feedback.AskYesNo("Overwrite %s?", "Save.tmp"), 0u);
    Feedback.Serialize("prompt", NAME_UserPrompt);
    ASSERT_EQ(Log.Lines.size(), 4u);
    EXPECT_EQ(Log.Lines[0], (FLine{NAME_Warning, "Message box: Question: Overwrite Save.tmp?"}));
    EXPECT_THAT(Log.Lines[1].Text, HasSubstr("Message box not shown: "));
    EXPECT_EQ(Log.Lines[2], (FLine{NAME_Warning, "Message box: Warning: prompt"}));
}

TEST_F(OutputDevice, FeedbackCountsSlowTasks)
{
    FFeedbackContextDialog Feedback;
    Feedback.BeginSlowTask("Loading", 1, 0);
    Feedback.BeginSlowTask("Saving", 0, 1);
    Feedback.EndSlowTask();
    EXPECT_TRUE(GIsSlowTask);
    EXPECT_EQ(Feedback.StatusUpdate(1, 2, "%s", "half"), 1u);
    Feedback.EndSlowTask();
    EXPECT_FALSE(GIsSlowTask);
    EXPECT_TRUE(Error.Texts.empty());
    EXPECT_THROW(Feedback.EndSlowTask(), FRecordedError);
    ASSERT_EQ(Error.Texts.size(), 1u);
    EXPECT_THAT(Error.Texts[0], HasSubstr("Assertion failed: SlowTaskCount>0"));
}

} // namespace
