// Platform services: the program's names and folders, the clock, GUIDs, the clipboard,
// other processes and URLs.
//
// They stand on SDL3 and the operating system. Text crosses to them as UTF-8 and comes back
// as the program's Windows-1252. Names and folders are read once and then cached. Main
// thread only, except the clock.
#pragma once

#include "CoreTypes.h"
#include "VoParse.h"
#include "VoTemplate.h"

// The program's folder with a trailing separator; empty, and asked for again next time,
// while SDL knows none.
const char* appBaseDir();
// The executable's full path; empty when the system does not tell.
const char* appExecutablePath();
// The executable's file name without folders, cut at its first '.'; the editor's names
// "TarvexEd" and "VadAv" (any case) give "Tarvex".
const char* appProgramName();
// The machine's and the user's names with only ASCII letters and digits kept.
const char* appComputerName();
const char* appUserName();

// Seconds from the steady clock: only differences mean anything.
double appSeconds();
// The test harness's fixed clock (GFixedClock) while it runs one, else appSeconds: the clock
// of every time the program logs or keeps, so that a harness run prints the same each time.
double appClockSeconds();
// The low 32 bits of the processor's time-stamp counter, which ticks at a constant rate: it
// wraps after a second or two, so only short differences mean anything. Read on every entry
// into script, so it is one instruction rather than a clock call.
inline uint32_t appCycles()
{
    return static_cast<uint32_t>(__builtin_ia32_rdtsc());
}
// Seconds per tick of appCycles, measured against the steady clock at start-up.
extern const double GSecondsPerCycle;
// Waits precisely; returns at once for 0 or less.
void appSleep(float Seconds);

// A GUID of four values from the operating system's non-deterministic random source.
FGuid appCreateGuid();

// Failing to copy is logged; an empty clipboard pastes as the empty string.
void appClipboardCopy(const char* Str);
FString appClipboardPaste();

// Starts a program without waiting for it. The parameters are blank-separated; a quoted one
// keeps its blanks and loses its quotes. 1 when the program started, else the failure is
// logged. appCreateProc also logs the call.
UBOOL appCreateProc(const char* Executable, const char* Parameters);
UBOOL appLaunchProcess(const char* Executable, const char* Parameters);
// Opens a URL (or a file) with the system's handler; the parameters are only logged. Error,
// when given, receives the empty text or the localised "UrlFailed".
void appLaunchURL(const char* URL, const char* Parameters, FString* Error);

// A name for a new temporary file: Path (which carries its own separator) followed by four
// or more hexadecimal digits of a process-wide counter and ".tmp", the first whose file is
// missing or empty; cut to Size characters.
void appCreateTempFilename(const char* Path, char* Result, int32_t Size);

// A lock that says a file is in use by live processes of this program: the system lets go of it
// when a process ends, however it ends, so a file a crashed run left behind never reads as a
// live run's. Any number of processes hold it at once. appHoldFileLock takes it on an existing
// file for the rest of this process (false when the file can't be opened);
// appIsFileLockedElsewhere says whether another live process holds it; appDropFileLock lets go
// of this process's hold.
UBOOL appHoldFileLock(const char* Filename);
UBOOL appIsFileLockedElsewhere(const char* Filename);
void appDropFileLock(const char* Filename);

// Whether the arguments ask for the plain allocator: the word "lowmem" anywhere, without case
// and not inside a longer word ("lowmem", "-lowmem", "/LOWMEM"). The allocator's choice and the
// log's "Memory System" line both ask this.
UBOOL appLowMemoryAsked(const char* CmdLine);

// The platform's part of Core start-up and shutdown, called by appInit and appExit:
// the operating-system and processor lines of the log;
void appDetectPlatform();
// the SDL log bridge, the system settings, the interrupt handler, the random seed and the
// machine lines of the log;
void appStartPlatform();
// SDL's own log output back.
void appRestoreLogOutput();
