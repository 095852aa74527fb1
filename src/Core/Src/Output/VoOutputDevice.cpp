#include "VoOutputDevice.h"

#include <cstdio>
#include <cstdlib>

#include "VoPlaceholderDevices.h"
#include "VoText.h"

UBOOL appIsLogSuppressed(FName Event)
{
    return FName::GetInitialized() && (Event.GetFlags() & RF_Suppress) != 0;
}

UBOOL appIsLogHeard(const FOutputDevice* Device, FName Event)
{
    return !appIsNullDevice(Device) && !appIsLogSuppressed(Event);
}

// The test comes first so that a dropped line costs no formatting.
static void LogFormatted(FOutputDevice& Device, FName Event, const char* Fmt, va_list Args)
{
    if (!appIsLogHeard(&Device, Event))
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

// The device is called directly: a suppressed log category must never drop a fatal error.
void appError(const char* Text)
{
    GError->Serialize(Text, NAME_Log);
    // A device that returned would let the caller run on past a broken invariant.
    appEndWithError(Text);
}

void appErrorf(const char* Fmt, ...)
{
    char Text[4096];
    va_list Args;
    va_start(Args, Fmt);
    appFormatArgs(Text, sizeof(Text), Fmt, Args);
    va_end(Args);
    appError(Text);
}

void appFailAssert(const char* Expr, const char* File, int32_t Line)
{
    appErrorf("Assertion failed: %s [File:%s] [Line: %i]", Expr, File, Line);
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
