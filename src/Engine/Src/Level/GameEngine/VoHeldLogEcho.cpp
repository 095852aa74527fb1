#include "VoHeldLogEcho.h"


FHeldLogEcho::FHeldLogEcho()
    : Echo(GLogHook)
{
    if (Echo)
        GLogHook = this;
}

// Unwinding from a fatal error finds the echo already taken away by the error device: the
// held lines go with this object, unshown.
FHeldLogEcho::~FHeldLogEcho()
{
    if (GLogHook == this)
        GLogHook = Echo;
}

void FHeldLogEcho::Serialize(const char* Text, FName Event)
{
    Lines.push_back({Text, Event});
}

void FHeldLogEcho::Release()
{
    if (GLogHook != this)
        return;
    GLogHook = Echo;
    for (const FHeldLine& Line : Lines)
        Echo->Serialize(Line.Text.c_str(), Line.Event);
    Lines.clear();
}
