#include "FOutputDeviceConsole.h"

#include <cstdio>

#include "CoreGlobals.h"
#include "VoTemplate.h"
#include "VoText.h"

// Each line goes to standard output once. The debugger channel the console also fed has no
// counterpart here: a copy on standard error would put every line on the terminal twice.
void FOutputDeviceConsole::Serialize(const char* V, FName Event)
{
    if (Event == NAME_Title)
        return;
    char Line[1024];
    appSprintf(Line, "%s: %s\r\n", *Event, V);
    std::fputs(Line, stdout);
    std::fflush(stdout);
}

FOutputDevice* appGetConsoleDevice()
{
    static FOutputDeviceConsole Console;
    return &Console;
}

void appTerminalWarnf(const char* Fmt, ...)
{
    char Text[4096];
    va_list Args;
    va_start(Args, Fmt);
    appFormatArgs(Text, sizeof(Text), Fmt, Args);
    va_end(Args);
    const bool Echoed = GLogHook != nullptr;
    GLog->Log(NAME_Warning, Text);
    if (!Echoed)
    {
        FString Escaped;
        appGetConsoleDevice()->Serialize(appEscapeControls(Text, Escaped), NAME_Warning);
    }
}

FLogFileOnly::FLogFileOnly()
    : Echo(GLogHook)
{
    GLogHook = nullptr;
}

// A fatal error meanwhile has ended the echo for good.
FLogFileOnly::~FLogFileOnly()
{
    if (!GIsCriticalError)
        GLogHook = Echo;
}
