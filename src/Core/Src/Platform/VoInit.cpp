#include "VoInit.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "CoreGlobals.h"
#include "VoCmdLine.h"
#include "VoConfig.h"
#include "VoFile.h"
#include "VoMalloc.h"
#include "VoMem.h"
#include "VoName.h"
#include "VoObjBas.h"
#include "VoOutputDevice.h"
#include "VoParse.h"
#include "VoPlatform.h"
#include "VoText.h"

char GPackage[PACKAGE_NAME_SIZE] = "Launch";
// Declared in FMallocWindows.h, which the start-up module compiles in.
extern const FDeferredOption GMemStatSwitch("MEMSTAT");

namespace
{
#if defined(__clang__)
constexpr const char CompilerName[] = "Clang " __clang_version__;
#else
constexpr const char CompilerName[] = "GCC " __VERSION__;
#endif

void InstallDevices(FMalloc* Malloc, FOutputDevice* Log, FOutputDeviceError* Error, FFeedbackContext* Warn,
                    FFileManager* FileManager)
{
    GLog = Log;
    GError = Error;
    GWarn = Warn;
    GFileManager = FileManager;
    if (GMalloc != Malloc)
    {
        GMalloc = Malloc;
        GMalloc->Init();
    }
}

void LogBanner()
{
    GLog->Logf(NAME_Init, "Build: %i", 102);
    GLog->Logf(NAME_Init, "Version: %i", 338);
    GLog->Logf(NAME_Init, "Compiled: %s %s", __DATE__, __TIME__);
    GLog->Logf(NAME_Init, "Tessarc: %s, %s, built with %s", "v0.2.0", "64-bit Linux", CompilerName);
    GLog->Logf(NAME_Init, "Command line: %s", appCmdLine());
    if (GCmdLineArgumentsLeftOut)
        GLog->Logf(NAME_Warning, "Command line: %i arguments left out, the line holds at most %i characters",
                   GCmdLineArgumentsLeftOut, CMD_LINE_SIZE - 1);
    GLog->Logf(NAME_Init, "Base directory: %s", appBaseDir());
    GLog->Logf(NAME_Init, "Character set: %s", "ANSI");
}

// A missing ini starts as a copy of its template; a missing template is fatal, an empty one
// makes no file. No localisation file can be read before the configuration exists, where the
// lookup gives the bare key: the error is worded here as Core.int words it, with the template's
// whole path. An ini the command line named (Setting, "INI=") that is not there may be a
// mistyped name: the player is told of the new file.
void CreateIniFromTemplate(const char* IniName, const char* TemplateName, const char* Setting)
{
    if (GFileManager->FileSize(IniName) >= 0)
        return;
    FString Text;
    if (!appLoadFileToString(Text, TemplateName, GFileManager))
        appErrorf("Missing the ini template %s%s", appBaseDir(), TemplateName);
    appSaveStringToFile(Text, IniName, GFileManager);
    if (Setting)
        appTerminalWarnf("%s%s: there was no such file, it is made from %s", Setting, IniName, TemplateName);
}

// Every file the run keeps (the log, the settings, "Running.ini") is written in the program's
// folder; one that cannot be written there would lose them all without a word.
void WarnOfUnwritableFolder()
{
    if (access(appBaseDir(), W_OK) != 0)
        appTerminalWarnf("Can't write to %s (%s): the log, the settings and Running.ini of this run are not kept",
                         appBaseDir(), std::strerror(errno));
}
}

// The CRC and bit-length tables come first in the order of start-up; both are constants
// that the compiler builds (VoCrc, VoText), so they exist before anything runs.
void appInit(const char* Package, const char* CmdLine, FMalloc* Malloc, FOutputDevice* Log, FOutputDeviceError* Error,
             FFeedbackContext* Warn, FFileManager* FileManager, FConfigCacheFactory ConfigFactory, UBOOL RequireConfig)
{
    appStoreCmdLine(CmdLine);
    appStrncpy(GErrorHist, "General protection fault!", ERROR_HIST_SIZE);
    InstallDevices(Malloc, Log, Error, Warn, FileManager);
    FName::StaticInit();
    appDetectPlatform();
    GFileManager->SetDefaultDirectory(appBaseDir());
    LogBanner();
    GIsStrict = ParseParam(appCmdLine(), "STRICT");

    WarnOfUnwritableFolder();

    char MainIni[256];
    const UBOOL MainIniGiven = Parse(appCmdLine(), "INI=", MainIni, sizeof(MainIni));
    if (!MainIniGiven)
        appStrncpy(MainIni, *FString::Printf("%s.ini", Package), sizeof(MainIni));
    if (RequireConfig)
        CreateIniFromTemplate(MainIni, "Default.ini", MainIniGiven ? "INI=" : nullptr);
    char UserIni[256];
    const UBOOL UserIniGiven = Parse(appCmdLine(), "USERINI=", UserIni, sizeof(UserIni));
    if (!UserIniGiven)
        appStrncpy(UserIni, "User.ini", sizeof(UserIni));
    if (RequireConfig)
        CreateIniFromTemplate(UserIni, "DefUser.ini", UserIniGiven ? "USERINI=" : nullptr);

    GConfig = ConfigFactory();
    GConfig->Init(MainIni, UserIni);
    char Language[256];
    if (GConfig->GetString("Engine.Engine", "Language", Language, sizeof(Language)))
        UObject::SetLanguage(Language);
    UObject::InitObjectSubsystem();
    GMem.Init(65536);
    appStartPlatform();
}

void appPreExit()
{
    GLog->Log(NAME_Exit, "appPreExit");
    GMem.Exit();
    UObject::ExitObjectSubsystem();
}

void appExit()
{
    GLog->Log(NAME_Exit, "appExit");
    appRestoreLogOutput();
    if (GConfig)
    {
        GConfig->Exit();
        delete GConfig;
        GConfig = nullptr;
    }
    FName::StaticExit();
    if (!GIsCriticalError)
        GMalloc->DumpAllocs();
}
