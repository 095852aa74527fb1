// Hardware faults, each provoked in a child process (a death test) so that the handlers, the
// devices and the flags it installs never reach the test program itself.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <SDL3/SDL_hints.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "CoreGlobals.h"
#include "FOutputDeviceDialogError.h"
#include "FileTestSupport.h"
#include "System/VoSystem.h"
#include "VoCrashHandler.h"
#include "VoPlatform.h"
#include "VoText.h"

using testing::ExitedWithCode;
using testing::ContainsRegex;
using testing::HasSubstr;
using testing::Not;

namespace
{

// Writes every line at once, so that the lines survive a process that ends with _exit.
class FImmediateFileDevice : public FOutputDevice
{
public:
    void Open(const std::string& Path) { File = open(Path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644); }
    void Serialize(const char* V, FName) override
    {
        const std::string Line = std::string(V) + "\n";
        [[maybe_unused]] const ssize_t Written = write(File, Line.data(), Line.size());
    }

private:
    int File = -1;
};

FImmediateFileDevice ChildLog;
FOutputDeviceDialogError ChildError;

// The faults, kept out of the compiler's sight so that each really happens at run time.
volatile uintptr_t BadAddress = 16;
volatile int32_t Zero = 0;

void ReadBadPointer()
{
    [[maybe_unused]] const int32_t Value = *reinterpret_cast<volatile int32_t*>(BadAddress);
}

void CallBadPointer()
{
    reinterpret_cast<void (*)()>(BadAddress)();
}

__attribute__((no_sanitize("integer-divide-by-zero"))) void DivideByZero()
{
    [[maybe_unused]] volatile int32_t Quotient = 7 / Zero;
}

void IllegalInstruction()
{
    __builtin_trap();
}

void SystemCommand(const char* Command)
{
    appSystemExec(Command, *GLog);
}

class CrashHandler : public testing::Test
{
protected:
    std::string LogText() const { return ReadFileBytes(LogPath); }
    std::string DumpText() const { return ReadFileBytes(DumpPath); }
    bool DumpExists() const { return std::filesystem::exists(DumpPath); }

    // In the child: the program's error device and the crash handler, as main installs
    // them, with the log and the dump going to this test's folder.
    void InstallLikeMain(UBOOL Guarded) const
    {
        SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "dummy");
        ChildLog.Open(LogPath);
        GLog = &ChildLog;
        GError = &ChildError;
        appInstallCrashHandler();
        appStrncpy(GCrashDumpPath, DumpPath.c_str(), CRASH_DUMP_PATH_SIZE);
        GIsStarted = GIsClient = 1;
        GIsGuarded = Guarded;
    }

    // Runs Fault as main runs its guarded section: a fatal error is caught, handled and
    // ends the run with exit code 1.
    template<class F> [[noreturn]] void RunGuarded(F Fault) const
    {
        InstallLikeMain(1);
        try
        {
            Fault();
        }
        catch (int)
        {
            GError->HandleError();
            _exit(1);
        }
        _exit(0);
    }

    FFileTestFolder Folder;
    const std::string LogPath = Folder / "Test.log";
    const std::string DumpPath = Folder / "Test.dmp";
};

TEST_F(CrashHandler, GuardedFaultBecomesTheFatalErrorWithItsDescription)
{
    struct FCase
    {
        void (*Fault)();
        const char* Description;
    };
    const FCase Cases[] = {
        {[] { SystemCommand("DEBUG GPF"); }, "Access violation writing 0x10 at CoreTests+0x"},
        {ReadBadPointer, "Access violation reading 0x10 at CoreTests+0x"},
        {CallBadPointer, "Access violation executing 0x10 at 0x10"},
        {DivideByZero, "Integer divide by zero (0xC0000094) at CoreTests+0x"},
        {IllegalInstruction, "Illegal instruction (0xC000001D) at CoreTests+0x"},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Description);
        std::filesystem::remove(LogPath);
        std::filesystem::remove(DumpPath);
        EXPECT_EXIT(RunGuarded(Case.Fault), ExitedWithCode(1), "");
        const std::string Log = LogText();
        EXPECT_THAT(Log, HasSubstr(std::string("General protection fault: ") + Case.Description));
        EXPECT_THAT(Log, HasSubstr("Crash dump: " + DumpPath));
        // HandleError's message box shows the history: the fault, then where the dump is.
        EXPECT_THAT(Log, HasSubstr(std::string("Message box: Critical Error At Startup: General protection fault!\r\n\r\n") +
                                   Case.Description));
        EXPECT_THAT(Log, HasSubstr("\r\n\r\nCrash dump: " + DumpPath));
        const std::string Dump = DumpText();
        EXPECT_THAT(Dump, HasSubstr(Case.Description));
        EXPECT_THAT(Dump, HasSubstr("\nRIP     0x"));
        EXPECT_THAT(Dump, HasSubstr("\nBacktrace:\n"));
        EXPECT_THAT(Dump, HasSubstr("CoreTests"));
        EXPECT_THAT(Dump, HasSubstr("[stack]"));
    }
}

// A jump through a bad pointer unwinds from its caller, but the dump shows where it went.
TEST_F(CrashHandler, DumpKeepsTheRegistersOfTheFault)
{
    EXPECT_EXIT(RunGuarded(CallBadPointer), ExitedWithCode(1), "");
    EXPECT_THAT(DumpText(), HasSubstr("\nRIP     0x0000000000000010\n"));
}

TEST_F(CrashHandler, DestructorsRunWhileAFaultUnwinds)
{
    EXPECT_EXIT(RunGuarded([] {
                    struct FMarker
                    {
                        ~FMarker() { GLog->Log("Unwound"); }
                    } Marker;
                    ReadBadPointer();
                }),
                ExitedWithCode(1), "");
    EXPECT_THAT(LogText(), HasSubstr("Unwound"));
}

// Recursion without end still reports: the handler has a stack of its own. No dump is
// written for a stack overflow, so the history ends after the description.
TEST_F(CrashHandler, StackOverflowReportsWithoutDump)
{
    EXPECT_EXIT(RunGuarded([] { SystemCommand("DEBUG RECURSE"); }), ExitedWithCode(1), "");
    const std::string Log = LogText();
    EXPECT_THAT(Log, HasSubstr("Recursing"));
    // The deepest frame may be inside the sanitizer's runtime, so the module is not fixed.
    EXPECT_THAT(Log, ContainsRegex("General protection fault: Stack overflow \\(0xC00000FD\\) at [^ ]+\\+0x"));
    EXPECT_THAT(Log, HasSubstr("No crash dump could be written"));
    EXPECT_THAT(Log, Not(HasSubstr("Crash dump: ")));
    EXPECT_FALSE(DumpExists());
}

TEST_F(CrashHandler, FaultWhileHandlingAnErrorOnlyLogs)
{
    EXPECT_EXIT(RunGuarded([] {
                    GIsCriticalError = 1;
                    ReadBadPointer();
                }),
                ExitedWithCode(1), "");
    EXPECT_THAT(LogText(), HasSubstr("General protection fault while handling an error: Access violation reading 0x10"));
    EXPECT_FALSE(DumpExists());
}

TEST_F(CrashHandler, UnguardedFaultWritesTheDumpAndEnds)
{
    EXPECT_EXIT(
        {
            InstallLikeMain(0);
            DivideByZero();
            _exit(0);
        },
        ExitedWithCode(1), "");
    const std::string Log = LogText();
    EXPECT_THAT(Log, HasSubstr("General protection fault: Integer divide by zero (0xC0000094)"));
    EXPECT_THAT(Log, HasSubstr("Crash dump: " + DumpPath));
    EXPECT_THAT(Log, Not(HasSubstr("Message box")));
    EXPECT_THAT(DumpText(), HasSubstr("SIGFPE (8)"));
}

TEST_F(CrashHandler, SeveralFaultingThreadsWriteOneDump)
{
    EXPECT_EXIT(
        {
            InstallLikeMain(1);
            std::atomic<int32_t> Waiting{4};
            std::vector<std::thread> Threads;
            for (int32_t Index = 0; Index < 4; Index++)
                Threads.emplace_back([&Waiting] {
                    Waiting--;
                    while (Waiting > 0)
                        ;
                    ReadBadPointer();
                });
            for (std::thread& Thread : Threads)
                Thread.join();
            _exit(0);
        },
        ExitedWithCode(1), "");
    const std::string Log = LogText();
    EXPECT_THAT(Log, HasSubstr("Crash dump: " + DumpPath));
    EXPECT_EQ(Log.find("Crash dump: "), Log.rfind("Crash dump: "));
    EXPECT_THAT(DumpText(), HasSubstr("Access violation reading 0x10"));
}

TEST_F(CrashHandler, DumpLiesBesideTheExecutable)
{
    EXPECT_EXIT(
        {
            appInstallCrashHandler();
            const std::string Expected = appExecutablePath() + std::string(".dmp");
            _exit(Expected == GCrashDumpPath ? 0 : 2);
        },
        ExitedWithCode(0), "");
}

}
