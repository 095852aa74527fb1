// The network's notify interface: what a net driver and its channels ask of the level or
// pending level that owns the driver.
//
// Levels, pending levels and demo pending levels implement it; drivers and channels only call
// it, on the main thread. The eight operations keep this slot order, which every implementer
// shares; objects are never deleted through this interface, so it adds no destructor slot.
#pragma once

#include "CoreTypes.h"

class UNetConnection;
class UChannel;
class ULevel;
struct FGuid;

// The answer to a peer that wants a connection.
enum EAcceptConnection : int32_t
{
    ACCEPTC_Reject = 0, // refused
    ACCEPTC_Accept = 1, // a connection is made
    ACCEPTC_Ignore = 2, // dropped for now: the server is about to change level
};

class FNetworkNotify
{
public:
    virtual EAcceptConnection NotifyAcceptingConnection() = 0;
    virtual void NotifyAcceptedConnection(UNetConnection* Connection) = 0;
    // 1 keeps a channel the other side opened, 0 refuses it.
    virtual UBOOL NotifyAcceptingChannel(UChannel* Channel) = 0;
    // The level the driver's actors live in; null while none is loaded.
    virtual ULevel* NotifyGetLevel() = 0;
    // One text line from the connection's control channel.
    virtual void NotifyReceivedText(UNetConnection* Connection, const char* Text) = 0;
    // 1 allows sending the package with this GUID to the connection.
    virtual UBOOL NotifySendingFile(UNetConnection* Connection, FGuid GUID) = 0;
    // A download ended: Error is empty on success.
    virtual void NotifyReceivedFile(UNetConnection* Connection, int32_t PackageIndex, const char* Error) = 0;
    // Two lines of progress text shown for Seconds.
    virtual void NotifyProgress(const char* Str1, const char* Str2, float Seconds) = 0;

protected:
    ~FNetworkNotify() = default;
};
