// Core start-up and shutdown, and the process's exit requests.
//
// main calls appInstallCrashHandler first, then appInit inside its guarded section, and at the
// end appPreExit and appExit. appInit installs the devices, the allocator and the file
// manager that main hands in, starts every Core service in a fixed order and logs the banner;
// its failures are fatal errors through `GError`. Shutdown runs in two steps around the
// engine's last work. Main thread only, except the interrupt handler.
#pragma once

#include "CoreTypes.h"

class FConfigCache;
class FFeedbackContext;
class FFileManager;
class FMalloc;
class FOutputDevice;
class FOutputDeviceError;

// The package name that main hands to appInit, "Launch" until main puts the program's name
// in; it names the main ini file.
inline constexpr int32_t PACKAGE_NAME_SIZE = 256;
extern char GPackage[PACKAGE_NAME_SIZE];

using FConfigCacheFactory = FConfigCache* (*)();

// CmdLine is the whole command line, the program name first. RequireConfig lets the main
// and user ini files be created from "Default.ini" and "DefUser.ini" when they are missing.
void appInit(const char* Package, const char* CmdLine, FMalloc* Malloc, FOutputDevice* Log,
             FOutputDeviceError* Error, FFeedbackContext* Warn, FFileManager* FileManager,
             FConfigCacheFactory ConfigFactory, UBOOL RequireConfig);
// Frees the memory stack and shuts the object system down.
void appPreExit();
// Writes and deletes the configuration cache, shuts the name table down and, unless a fatal
// error is being handled, has the allocator report.
void appExit();

// Logged. Force ends the process at once with exit code 1 (static destruction still runs);
// otherwise `GIsRequestingExit` asks the main loop for an orderly exit.
void appRequestExit(UBOOL Force);
// The stop signals (interrupt, terminate, and hang-up unless it is ignored): the first requests
// an orderly exit, the second ends the process with exit code 1.
void appInstallInterruptHandler();
