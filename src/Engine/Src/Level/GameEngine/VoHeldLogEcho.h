// The terminal's copy of the log (GLogHook) held back while a start-up step whose failure ends
// the program runs. The fatal error's text gives the cause on standard error, so the step's
// own lines about that failure (the loader's warnings, the map load's) stay in the log file
// alone and the terminal shows the cause once; a step that succeeds hands its lines on to the
// terminal when it is done.
#pragma once

#include <string>
#include <vector>

#include "VoOutputDevice.h"

class FHeldLogEcho : public FOutputDevice
{
public:
    FHeldLogEcho();
    ~FHeldLogEcho();
    FHeldLogEcho(const FHeldLogEcho&) = delete;
    FHeldLogEcho& operator=(const FHeldLogEcho&) = delete;

    void Serialize(const char* Text, FName Event) override;

    // The step succeeded: the echo goes on, and the lines held reach it in order.
    void Release();

private:
    struct FHeldLine
    {
        std::string Text;
        FName Event;
    };

    FOutputDevice* Echo;
    std::vector<FHeldLine> Lines;
};
