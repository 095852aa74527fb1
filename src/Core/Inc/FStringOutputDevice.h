// A device that collects what is written to it in its own string: the output of a console
// command run for script, a dump wanted as text. The event is ignored and no line end is
// added between writes.
#pragma once

#include "VoOutputDevice.h"
#include "VoTemplate.h"

class FStringOutputDevice : public FString, public FOutputDevice
{
public:
    void Serialize(const char* V, FName) override { *this += V; }
};
