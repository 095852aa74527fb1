// The program's entry: main prepares the process, starts the Core inside its guarded
// section, starts the engine and runs its main loop, and shuts everything down in order. A fatal error that reaches main is shown by
// the error device and ends the run with exit code 1.
#include <SDL3/SDL_cpuinfo.h>
#include <SDL3/SDL_hints.h>
#include <SDL3/SDL_main.h>

#include <cstring>
#include <vector>

#include "CoreGlobals.h"
#include "FConfigCacheIni.h"
#include "FFeedbackContextDialog.h"
#include "FFileManagerStd.h"
#include "FMallocAnsi.h"
#include "FMallocWindows.h"
#include "FOutputDeviceDialogError.h"
#include "FOutputDeviceFile.h"
#include "VoClientClasses.h"
#include "VoCmdLine.h"
#include "VoCrashHandler.h"
#include "VoEngineStart.h"
#include "VoFrameLoop.h"
#include "VoInit.h"
#include "VoInstallEntry.h"
#include "VoIntroMovie.h"
#include "VoParse.h"
#include "VoPlatform.h"
#include "VoTestHarness.h"
#include "VoText.h"

// Both allocators exist from static initialisation on. Static destruction runs in reverse,
// so the log file closes while its file manager and allocator still exist.
static FMallocAnsi MallocAnsi;
static FMallocWindows MallocWindows;
static FFileManagerStd FileManager;
static FOutputDeviceFile Log;
static FOutputDeviceDialogError Error;
static FFeedbackContextDialog Warn;

// The program path and every argument, converted to 8-bit text, separated by blanks; the
// program path and every argument holding a blank go in double quotes (quotes inside are
// copied as they are). What does not fit the line is cut; an argument is never cut on its
// own, so that the start can say how long one that the Core left out was.
static void RebuildCommandLine(int ArgC, char** ArgV, char* Line, int32_t Size)
{
    Line[0] = 0;
    for (int Index = 0; Index < ArgC; Index++)
    {
        // A UTF-8 sequence becomes one 8-bit character: the text never grows.
        std::vector<char> Arg(std::strlen(ArgV[Index]) + 1);
        appUtf8ToAnsi(ArgV[Index], Arg.data(), static_cast<int32_t>(Arg.size()));
        if (Index > 0)
            appStrncat(Line, " ", Size);
        const bool Quoted = Index == 0 || appStrchr(Arg.data(), ' ');
        if (Quoted)
            appStrncat(Line, "\"", Size);
        appStrncat(Line, Arg.data(), Size);
        if (Quoted)
            appStrncat(Line, "\"", Size);
    }
}

static FMalloc* ChooseAllocator()
{
    if (SDL_GetSystemRAM() < 65 || appLowMemoryAsked(appCmdLine()))
        return &MallocAnsi;
    return &MallocWindows;
}

static void SetRunFlags()
{
    GIsServer = 1;
    GIsClient = !ParseParam(appCmdLine(), "SERVER");
    GIsEditor = 0;
    GIsScriptable = 1;
    GLazyLoad = !GIsClient || ParseParam(appCmdLine(), "LAZY");
}

// The installer's check reads "-install=" from the arguments themselves, before the Core starts.
static const FDeferredOption InstallSetting("install=");

// The rebuilt command line's buffer, terminator included.
static constexpr int32_t REBUILT_CMD_LINE_SIZE = 4096;

// "EXEC=" on the command line: its file's commands run on the first viewport before the first
// frame; without a viewport nothing happens.
static void ExecStartupFile(UEngine* Engine)
{
    char File[REBUILT_CMD_LINE_SIZE];
    if (!Parse(appCmdLine(), "EXEC=", File, sizeof(File)))
        return;
    UClient* Client = Engine->Client;
    if (Client && Client->Viewports.Num() && Client->Viewports(0))
        Client->Viewports(0)->Exec(*FString::Printf("exec %s", File), *GLog);
}

// The listening port is read when a server starts to listen, after its map has loaded: a value
// that no socket can take is refused before anything runs, in place of the port it would wrap to.
// Port 0 lets the system choose a free port, which the net driver's "on port" line names.
static void CheckPortOption()
{
    int32_t Port = 0;
    ParseWholeNumber(appCmdLine(), "PORT=", 0, 65535, "the port", Port);
}

// Returns the exit code: 0 after an orderly run, 1 after a fatal error, and 1 after an orderly
// harness run that could not write a screenshot. A fatal error skips the rest of the section
// and so leaves "Running.ini" behind for the next start to find, except where the engine could
// not start for a reason the program gave (a map that is not there, a device that cannot
// start): that run has said why it ends, as a fault (a translated signal, a stray exception,
// which reach here without the error device) has not. The engine is destroyed with every other
// object by appPreExit.
static int RunGuarded(const char* CmdLine)
{
    bool bEngineStarted = false;
    try
    {
        appInit(GPackage, CmdLine, GMalloc, &Log, &Error, &Warn, &FileManager, FConfigCacheIni::Factory, 1);
        CheckPortOption();
        if (ParseParam(appCmdLine(), "MAKE"))
            appError("'Tarvex -make' is obsolete, use 'txc make' now");
        GTestHarness.ParseOptions(appCmdLine());
        SetRunFlags();
        appStrncpy(GPackage, appProgramName(), sizeof(GPackage));
        if (WantsIntroMovie(appCmdLine()))
            PlayIntroMovie();
        GLogHook = appGetConsoleDevice();
        // An exit asked for while the engine started (a closed window) skips the loop.
        UEngine* Engine = InitEngine();
        bEngineStarted = true;
        ExecStartupFile(Engine);
        appWarnUnreadCmdLine();
        if (!GIsRequestingExit)
            MainLoop(Engine);
        GTestHarness.Stop();
        RemoveRunningMarker();
        GLogHook = nullptr;
        appPreExit();
        GIsGuarded = 0;
        return GTestHarness.ExitCode();
    }
    catch (...)
    {
        const bool bRefused = GIsCriticalError;
        GError->HandleError();
        if (bRefused && !bEngineStarted)
            ReleaseRunningMarker();
        return 1;
    }
}

static int TarvexMain(int ArgC, char** ArgV)
{
    appInstallCrashHandler();
    SDL_SetHint("SDL_WINDOWS_INTRESOURCE_ICON", "1");
    SDL_SetHint("SDL_WINDOWS_INTRESOURCE_ICON_SMALL", "1");
    GIsStarted = 1;
    static char CmdLine[REBUILT_CMD_LINE_SIZE];
    RebuildCommandLine(ArgC, ArgV, CmdLine, sizeof(CmdLine));
    appStrncpy(GPackage, appProgramName(), sizeof(GPackage));
    // Stored early for the allocator's choice, which reads the arguments as start-up does.
    appStoreCmdLine(CmdLine);
    GMalloc = ChooseAllocator();
    GMalloc->Init();
    if (!EnsureGameDataInstalled(ArgC, ArgV))
        return 1;
    GIsGuarded = 1;
    GIsClient = 1;
    const int Result = RunGuarded(CmdLine);
    appExit();
    GIsStarted = 0;
    return Result;
}

// SDL cannot rebuild the arguments from nothing on this system, so main hands its own on.
int main(int argc, char** argv)
{
    return SDL_RunApp(argc, argv, TarvexMain, nullptr);
}
