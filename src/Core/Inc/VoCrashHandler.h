// Crash handling: hardware faults become fatal errors.
//
// Stand-in for the structured-exception translator and the unhandled-exception filter:
// handlers for SIGSEGV, SIGBUS, SIGILL and SIGFPE that run on an alternate stack, so that a
// stack overflow still reports. On the main thread inside main's guarded section a fault
// becomes the fatal-error path: `GErrorHist` receives "General protection fault!" and the
// fault's description, and the integer 1 is thrown from the faulting instruction (the build
// compiles with -fnon-call-exceptions so that trapping instructions may throw). Anywhere else
// the fault is described and the process ends with exit code 1.
//
// The crash dump is a text file "<exe>.dmp" beside the executable (signal, registers,
// backtrace, memory map), written at most once per process however many threads fault.
#pragma once

#include "CoreTypes.h"

inline constexpr int32_t CRASH_DUMP_PATH_SIZE = 260;
// The dump's path; empty when the executable's path could not be read or is too long, and
// then no dump is ever written.
extern char GCrashDumpPath[CRASH_DUMP_PATH_SIZE];

// The very first call of main.
void appInstallCrashHandler();
