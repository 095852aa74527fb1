// The awaited parts of the network layer (VoNetAwaited.h), and the demo driver's file transport:
// each refuses with the name of what is not built yet.
#include "Net/VoNetAwaited.h"

#include "VoNetClasses.h"

namespace
{
FString NotBuilt(const char* What)
{
    return FString::Printf("%s is not built yet", What);
}
}

UPendingLevel* OpenDemoPlayback(UGameEngine*, const FTravelURL&, FString& Error)
{
    Error = NotBuilt("Demo playback");
    return nullptr;
}

UBOOL UDemoRecDriver::InitClient(FNetworkNotify*, const FTravelURL&, FString& Error)
{
    Error = NotBuilt("Demo playback");
    return 0;
}

UBOOL UDemoRecDriver::InitServer(FNetworkNotify*, const FTravelURL&, FString& Error)
{
    Error = NotBuilt("Demo recording");
    return 0;
}
