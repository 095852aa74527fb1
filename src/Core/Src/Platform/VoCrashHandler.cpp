#include "VoCrashHandler.h"

#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <initializer_list>

#include "CoreGlobals.h"
#include "VoFault.h"
#include "VoOutputDevice.h"
#include "VoPlatform.h"

char GCrashDumpPath[CRASH_DUMP_PATH_SIZE] = "";

namespace
{
// The thread that took the one crash dump of the process (its dump may be skipped, as for a
// stack overflow), or 0 while none did.
std::atomic<pid_t> CrashDumpOwner{0};

// Large enough for the handler, the unwinder and the sanitizers' own frames.
alignas(64) char AlternateStack[256 * 1024];

bool OnMainThread()
{
    return gettid() == getpid();
}

bool ClaimCrashDump()
{
    pid_t None = 0;
    return CrashDumpOwner.compare_exchange_strong(None, gettid());
}

// Describes the fault into Text and, when this thread claimed the dump, writes it; logs the
// description and the dump's fate. Whether a dump was written.
UBOOL appWriteCrashDump(const FFault& Fault, bool Claimed, char* Text, int32_t Size)
{
    appDescribeFault(Fault, Text, Size);
    bool Written = false;
    if (Claimed && GCrashDumpPath[0] && !Fault.StackOverflow)
    {
        char Path[3 * CRASH_DUMP_PATH_SIZE];
        Written = appWriteDumpFile(Fault, Text, appAnsiToUtf8(GCrashDumpPath, Path, sizeof(Path)));
    }
    GLog->Logf(NAME_Critical, "General protection fault: %s", Text);
    if (Written)
        GLog->Logf(NAME_Critical, "Crash dump: %s", GCrashDumpPath);
    else
        GLog->Log(NAME_Critical, "No crash dump could be written");
    return Written;
}

// The translator: the fault becomes a fatal error that unwinds to main's guarded section.
[[noreturn]] void appTranslateFault(const FFault& Fault)
{
    char Description[1024];
    if (!GIsCriticalError)
    {
        const UBOOL Written = appWriteCrashDump(Fault, ClaimCrashDump(), Description, sizeof(Description));
        appFormatFixed(GErrorHist, ERROR_HIST_SIZE, "General protection fault!\r\n\r\n%s%s%s", Description,
                       Written ? "\r\n\r\nCrash dump: " : "", Written ? GCrashDumpPath : "");
    }
    else
    {
        appDescribeFault(Fault, Description, sizeof(Description));
        GLog->Logf(NAME_Critical, "General protection fault while handling an error: %s", Description);
    }
    throw 1;
}

// The unhandled-fault filter: the first thread to fault writes the dump and ends the
// process. A thread that faults while another writes gives it time to finish; the writer
// faulting again ends at once.
[[noreturn]] void appUnhandledFault(const FFault& Fault)
{
    if (ClaimCrashDump())
    {
        char Description[1024];
        appWriteCrashDump(Fault, true, Description, sizeof(Description));
    }
    else if (CrashDumpOwner.load() != gettid())
    {
        const timespec Pause = {0, 100000000};
        for (int32_t Wait = 0; Wait < 100; Wait++)
            nanosleep(&Pause, nullptr);
    }
    _exit(1);
}

void appFaultHandler(int Signal, siginfo_t* Info, void* Context)
{
    const FFault Fault = appFaultFromSignal(Signal, Info, Context);
    appMakeFaultUnwindable(Fault, Context);
    if (OnMainThread() && GIsGuarded)
        appTranslateFault(Fault);
    appUnhandledFault(Fault);
}

// "<exe>.dmp": the executable's path without its extension. Either separator ends a folder.
void DeriveCrashDumpPath()
{
    GCrashDumpPath[0] = 0;
    const char* Executable = appExecutablePath();
    const int32_t Length = appStrlen(Executable);
    if (Length == 0 || Length >= CRASH_DUMP_PATH_SIZE)
        return;
    char Base[CRASH_DUMP_PATH_SIZE];
    appStrncpy(Base, Executable, sizeof(Base));
    char* Dot = nullptr;
    for (char* C = Base; *C; C++)
        if (*C == '.')
            Dot = C;
        else if (*C == '\\' || *C == '/')
            Dot = nullptr;
    if (Dot)
        *Dot = 0;
    char Path[CRASH_DUMP_PATH_SIZE];
    if (appFormatFixed(Path, sizeof(Path), "%s.dmp", Base) >= 0)
        appStrcpy(GCrashDumpPath, Path);
}

void InstallAlternateStack()
{
    stack_t Stack{};
    Stack.ss_sp = AlternateStack;
    Stack.ss_size = sizeof(AlternateStack);
    sigaltstack(&Stack, nullptr);
}
}

void appInstallCrashHandler()
{
    DeriveCrashDumpPath();
    // The unwinder's library loads on first use; that must not happen inside the handler.
    void* Frame;
    backtrace(&Frame, 1);
    InstallAlternateStack();
    struct sigaction Action{};
    Action.sa_sigaction = appFaultHandler;
    // SA_NODEFER: a translated fault leaves the handler by throwing, which would otherwise
    // keep its signal blocked, and a later fault of that kind would kill the process unseen.
    Action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&Action.sa_mask);
    for (const int Signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE})
        sigaction(Signal, &Action, nullptr);
}
