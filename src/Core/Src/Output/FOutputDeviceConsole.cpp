#include "FOutputDeviceConsole.h"

#include <cstdio>

#include "VoText.h"

// Stand-in for the debugger output: there is no debugger channel here, so standard error.
static void appOutputDebugString(const char* Text)
{
    std::fputs(Text, stderr);
}

void FOutputDeviceConsole::Serialize(const char* V, FName Event)
{
    if (Event == NAME_Title)
        return;
    char Line[1024];
    appSprintf(Line, "%s: %s\r\n", *Event, V);
    appOutputDebugString(Line);
    std::fputs(Line, stdout);
    std::fflush(stdout);
}

FOutputDevice* appGetConsoleDevice()
{
    static FOutputDeviceConsole Console;
    return &Console;
}
