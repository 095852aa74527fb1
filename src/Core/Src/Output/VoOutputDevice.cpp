#include "VoOutputDevice.h"

#include <cstdio>
#include <cstdlib>
#include <typeinfo>

#include "VoPlaceholderDevices.h"
#include "VoText.h"

UBOOL appIsLogSuppressed(FName Event)
{
    return FName::GetInitialized() && (Event.GetFlags() & RF_Suppress) != 0;
}

// The suppression test comes first so that a dropped line costs no formatting.
static void LogFormatted(FOutputDevice& Device, FName Event, const char* Fmt, va_list Args)
{
    if (appIsLogSuppressed(Event))
        return;
    char Text[4096];
    appFormatArgs(Text, sizeof(Text), Fmt, Args);
    Device.Serialize(Text, Event);
}

void FOutputDevice::Log(const char* S)
{
    Log(NAME_Log, S);
}

void FOutputDevice::Log(FName Event, const char* S)
{
    if (!appIsLogSuppressed(Event))
        Serialize(S, Event);
}

void FOutputDevice::Logf(const char* Fmt, ...)
{
    va_list Args;
    va_start(Args, Fmt);
    LogFormatted(*this, NAME_Log, Fmt, Args);
    va_end(Args);
}

void FOutputDevice::Logf(EName Event, const char* Fmt, ...)
{
    va_list Args;
    va_start(Args, Fmt);
    LogFormatted(*this, Event, Fmt, Args);
    va_end(Args);
}

// The placeholder error device would drop the report and let the caller run on past a
// broken invariant, so before start-up the report goes to stderr and the process stops.
void appFailAssert(const char* Expr, const char* File, int32_t Line)
{
    static const char Format[] = "Assertion failed: %s [File:%s] [Line: %i]";
    if (typeid(*GError) == typeid(FErrorOutError))
    {
        std::fprintf(stderr, Format, Expr, File, Line);
        std::fputc('\n', stderr);
        std::abort();
    }
    GError->Logf(Format, Expr, File, Line);
}

void appThrowf(const char* Fmt, ...)
{
    static char Thrown[4096];
    va_list Args;
    va_start(Args, Fmt);
    appFormatArgs(Thrown, sizeof(Thrown), Fmt, Args);
    va_end(Args);
    throw static_cast<const char*>(Thrown);
}

FCaughtText::FCaughtText(const char* Thrown)
{
    appStrncpy(Text, Thrown, sizeof(Text));
}
