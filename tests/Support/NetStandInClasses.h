// A transport of no wire for the network benchmarks and fuzz targets: a driver (the engine's
// is abstract until a transport derives from it) and a connection that keeps the last datagram
// it is handed and counts the bytes of all of them. Each benchmark and fuzz target is one
// program, so one of its files includes this.
#pragma once

#include <cstring>

#include "VoClassRegistration.h"
#include "VoNetClasses.h"
#include "VoPackage.h"

namespace
{
char GNetStandInPackage[] = "NetStandIn";
}

class UStandInNetDriver : public UNetDriver
{
    DECLARE_CLASS(UStandInNetDriver, UNetDriver)

public:
    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)
    void CloseTransport() override {}
};
VO_CLASS_SCHEMA_OF(UStandInNetDriver, VO_NO_PROPERTIES)

class UStandInConnection : public UNetConnection
{
    DECLARE_CLASS(UStandInConnection, UNetConnection)

public:
    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)

    FString GetRemoteAddressText() override { return FString("stand-in"); }
    FString DescribeLink() override { return FString("stand-in"); }
    void SendPacketBytes(uint8_t* Data, int32_t Count) override
    {
        LastCount = Count < int32_t(sizeof(Last)) ? Count : int32_t(sizeof(Last));
        std::memcpy(Last, Data, static_cast<size_t>(LastCount));
        BytesSent += Count;
    }

    uint8_t Last[512];
    int32_t LastCount = 0;
    int64_t BytesSent = 0;
};
VO_CLASS_SCHEMA_OF(UStandInConnection, VO_NO_PROPERTIES)

VO_IMPLEMENT_CLASS(GNetStandInPackage, UStandInNetDriver, UNetDriver, 0, UObject, System, Default)
VO_IMPLEMENT_CLASS(GNetStandInPackage, UStandInConnection, UNetConnection, 0, UObject, System, Default)

// A rooted stand-in driver named Name that tells Notify, with the short timers a fuzz run
// needs: keep-alives every 0.2 s, a connection given up after 2 s.
inline UStandInNetDriver* NewFuzzDriver(const char* Name, FNetworkNotify* Notify)
{
    auto* Driver = static_cast<UStandInNetDriver*>(UObject::ConstructObject(
        UStandInNetDriver::StaticClass(), UObject::GetTransientPackage(), FName(Name), 0, nullptr, GError));
    UObject::AddRootObject(Driver);
    Driver->Notify = Notify;
    Driver->KeepAliveTime = 0.2f;
    Driver->ConnectionTimeout = 2.0f;
    Driver->InitialConnectTimeout = 2.0f;
    return Driver;
}
