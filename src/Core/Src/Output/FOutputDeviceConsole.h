// The console echo: log lines to standard output.
//
// The start-up module makes it the log hook (`GLogHook`) for the engine's run, so it sees
// only lines that the log file's suppression test let through and makes none of its own.
// Lines of the Title category are not echoed. One instance: appGetConsoleDevice.
#pragma once

#include "VoOutputDevice.h"

class FOutputDeviceConsole : public FOutputDevice
{
public:
    // "Category: text" and CR LF, cut to 1023 characters.
    void Serialize(const char* V, FName Event) override;
};
