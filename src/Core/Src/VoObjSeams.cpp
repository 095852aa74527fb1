// SEAM: operations of every object that belong to services not built yet.
//
// The script interpreter will run events, functions, states, labels, traces and console
// calls; the object configuration will read configuration and localised values; the package
// loader will keep linkers. Until each lands, its operations here do what can be done
// without it: a call that needs script while script may run is a fatal error that names
// the missing interpreter, and reading configuration finds nothing to read, since no class
// has configuration properties yet. When a service lands, its definitions replace these.
#include <cstdarg>

#include "CoreGlobals.h"
#include "VoClass.h"
#include "VoObjPrivate.h"
#include "VoStack.h"

namespace
{
void ReportNoInterpreter(const UObject* Object, const char* Operation)
{
    GError->Logf("%s: %s needs the script interpreter, which this build does not have",
                 UObject::QualifiedNameOf(Object), Operation);
}
}

void UObject::CallEvent(UFunction*, void*)
{
    if (GIsScriptable)
        ReportNoInterpreter(this, "CallEvent");
}

int32_t UObject::GotoState(FName)
{
    if (StateFrame)
        ReportNoInterpreter(this, "GotoState");
    return 0;
}

int32_t UObject::GotoLabel(FName)
{
    if (StateFrame)
        ReportNoInterpreter(this, "GotoLabel");
    return 0;
}

void UObject::CallFunctionFromStack(FFrame&, void*, UFunction*)
{
    ReportNoInterpreter(this, "CallFunctionFromStack");
}

UBOOL UObject::ExecScriptCommand(const char*, FOutputDevice&, UObject*)
{
    if (GIsScriptable)
        ReportNoInterpreter(this, "ExecScriptCommand");
    return 0;
}

void UObject::TraceScriptf(int32_t, const char* Fmt, ...)
{
    char Line[1024];
    va_list Args;
    va_start(Args, Fmt);
    appFormatArgs(Line, sizeof(Line), Fmt, Args);
    va_end(Args);
    GLog->Log(Line);
}

void UObject::LoadConfig(UBOOL, UClass*, const char*)
{
}

void UObject::LoadLocalizedValues(UBOOL, UClass*)
{
}

void Seam::DetachFromLinkerExport(ULinkerLoad*, int32_t, UObject* Object)
{
    GError->Logf("%s: no package linker exists in this build", UObject::QualifiedNameOf(Object));
}
