// The network notify of the network benchmarks: it takes every connection and channel and
// hears nothing else, so what is measured is the connection's own work.
#pragma once

#include "VoNetworkNotify.h"
#include "VoParse.h"

class FAcceptingNotify : public FNetworkNotify
{
public:
    EAcceptConnection NotifyAcceptingConnection() override { return ACCEPTC_Accept; }
    void NotifyAcceptedConnection(UNetConnection*) override {}
    UBOOL NotifyAcceptingChannel(UChannel*) override { return 1; }
    ULevel* NotifyGetLevel() override { return nullptr; }
    void NotifyReceivedText(UNetConnection*, const char*) override {}
    UBOOL NotifySendingFile(UNetConnection*, FGuid) override { return 0; }
    void NotifyReceivedFile(UNetConnection*, int32_t, const char*) override {}
    void NotifyProgress(const char*, const char*, float) override {}
};
