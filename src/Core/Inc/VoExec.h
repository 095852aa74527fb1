// The console-command interface: whoever answers console lines implements it.
#pragma once

#include "CoreTypes.h"

class FOutputDevice;

class FExec
{
public:
    // 1 when the command was this receiver's; its output goes to Ar.
    virtual UBOOL Exec(const char* Cmd, FOutputDevice& Ar) = 0;

protected:
    ~FExec() = default;
};
