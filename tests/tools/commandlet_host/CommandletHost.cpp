// The commandlet host of the tests: the program's own start of the Core (its log file, its
// configuration made from "Default.ini" beside it, its packages), then one commandlet loaded by
// class name and its Main called with the parameter text, then the Core's shutdown. The program
// runs no commandlets (an outside tool does); this stands in for that tool:
//
//     TarvexCommandletHost IpDrv.MasterServerCommandlet [parameters...]
//
// The commandlet's console lines go to standard output, one a line. The exit code is 0 when
// Main returned 1, else 1 (a fatal error too).
#include <cstdio>

#include "CoreGlobals.h"
#include "FConfigCacheIni.h"
#include "FFileManagerStd.h"
#include "FMallocAnsi.h"
#include "FOutputDeviceDialogError.h"
#include "FOutputDeviceFile.h"
#include "VoCommandlet.h"
#include "VoCrashHandler.h"
#include "VoInit.h"
#include "VoObjBas.h"
#include "VoPackage.h"
#include "VoPlatform.h"
#include "VoText.h"

namespace
{
// The console a commandlet talks to: every line on standard output at once.
class FFeedbackContextConsole : public FFeedbackContext
{
public:
    void Serialize(const char* V, FName) override
    {
        std::fprintf(stdout, "%s\n", V);
        std::fflush(stdout);
    }
    UBOOL AskYesNo(const char*, ...) override { return 0; }
    void BeginSlowTask(const char*, UBOOL, UBOOL) override {}
    void EndSlowTask() override {}
    UBOOL StatusUpdate(int32_t, int32_t, const char*, ...) override { return 1; }
    void Reserved5() override {}
};

FMallocAnsi GHostMalloc;
FFileManagerStd GHostFileManager;
FOutputDeviceFile GHostLog;
FOutputDeviceDialogError GHostError;
FFeedbackContextConsole GHostConsole;

// The whole command line, and the parameter text: every argument after the class name.
void BuildCommandLines(int ArgC, char** ArgV, FString& Whole, FString& Parms)
{
    Whole = FString::Printf("\"%s\"", ArgV[0]);
    for (int Index = 1; Index < ArgC; Index++)
    {
        Whole += *FString::Printf(" %s", ArgV[Index]);
        if (Index >= 2)
            Parms += *FString::Printf("%s%s", Index > 2 ? " " : "", ArgV[Index]);
    }
}

int32_t RunCommandlet(const char* ClassName, const char* Parms)
{
    GIsServer = 1;
    GIsClient = 0;
    GIsEditor = 0;
    GIsScriptable = 1;
    UClass* Class = UObject::LoadClass(UCommandlet::StaticClass(), nullptr, ClassName, nullptr, 0, nullptr);
    if (!Class)
        appErrorf("Commandlet class %s not found", ClassName);
    auto* Commandlet = static_cast<UCommandlet*>(
        UObject::ConstructObject(Class, UObject::GetTransientPackage(), NAME_None, 0, nullptr, GError));
    return Commandlet->Main(Parms);
}
} // namespace

int main(int ArgC, char** ArgV)
{
    if (ArgC < 2)
    {
        std::fprintf(stderr, "usage: %s Package.CommandletClass [parameters...]\n", ArgV[0]);
        return 1;
    }
    appInstallCrashHandler();
    GIsStarted = 1;
    appStrncpy(GPackage, appProgramName(), sizeof(GPackage));
    GMalloc = &GHostMalloc;
    GMalloc->Init();
    GIsGuarded = 1;
    int Result = 1;
    try
    {
        FString CmdLine;
        FString Parms;
        BuildCommandLines(ArgC, ArgV, CmdLine, Parms);
        appInit(GPackage, *CmdLine, GMalloc, &GHostLog, &GHostError, &GHostConsole, &GHostFileManager,
                FConfigCacheIni::Factory, 1);
        Result = RunCommandlet(ArgV[1], *Parms) == 1 ? 0 : 1;
        appPreExit();
        GIsGuarded = 0;
    }
    catch (...)
    {
        GError->HandleError();
        Result = 1;
    }
    appExit();
    GIsStarted = 0;
    return Result;
}
