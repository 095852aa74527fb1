#include "FOutputDeviceConsole.h"

#include <cstdio>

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
